// The heads of answers from remote servers, on every path of the HTTP client
// that reads one: an exchange, a download to a file, the fetch of an auto-config
// script and the CONNECT tunnel of an HTTP proxy. A head larger than the local
// server would take, or one still coming when the request time-out has passed, is
// refused, however steadily its bytes keep arriving.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "Network/ClientTestSupport.h"
#include "Network/HTTPConnector.h"
#include "Network/HTTPServer.h"
#include "Network/Proxy.h"
#include "Network/ProxyPlatform.h"
#include "Network/Socket.h"
#include "support/LoopbackPeer.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"

using korvex::test::LoopbackPeer;
using korvex::test::Ok;
using korvex::test::PeerConnection;

namespace {

// The shortest request time-out of the client, which the auto-config fetch uses.
constexpr int TimeoutMs = 5000;
// A head that keeps coming sends a line this often, for this long.
constexpr int TrickleLineMs = 100;
constexpr int TrickleMs = TimeoutMs + 2500;

const size_t ServerHeadLimit = HTTPServer::Limits{}.maxHeadBytes;

// How the filler lines of a head come: all at once (`size` bytes of them), or
// a line at a time until the head is whole after the request time-out.
struct Delivery {
    size_t size = 0;
    bool trickle = false;
};

std::string FillerLine(size_t index)
{
    return "X-Filler-" + std::to_string(index) + ": " + std::string(100, 'f') + "\r\n";
}

// Sends the status line, the filler lines as delivered, then the rest of the
// answer (the head's last lines, its blank line and a body). A client that
// leaves ends the sending.
void SendStretched(PeerConnection& connection, const std::string& statusLine, const std::string& rest, Delivery delivery)
{
    connection.Send(statusLine);
    if (!delivery.trickle) {
        std::string filler;
        for (size_t index = 0; filler.size() + statusLine.size() + rest.size() < delivery.size; ++index)
            filler += FillerLine(index);
        connection.Send(filler);
    } else {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TrickleMs);
        for (size_t index = 0; std::chrono::steady_clock::now() < end; ++index) {
            const std::string line = FillerLine(index);
            try {
                connection.Socket().Send(line.data(), line.size());
            } catch (const KXException&) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(TrickleLineMs));
        }
    }
    connection.Send(rest);
}

// An answer whose head carries the filler before its length and its body.
std::string Rest(const std::string& body)
{
    return "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A server that answers every request with a stretched head and the body.
std::unique_ptr<LoopbackPeer> StretchedServer(const std::string& body, Delivery delivery)
{
    return std::make_unique<LoopbackPeer>([body, delivery](PeerConnection& connection) {
        if (!connection.ReadMessage().empty())
            SendStretched(connection, "HTTP/1.1 200 OK\r\n", Rest(body), delivery);
    });
}

// An HTTP proxy whose CONNECT answer has a stretched head; once the tunnel
// stands, it plays the target.
std::unique_ptr<LoopbackPeer> StretchedProxy(Delivery delivery)
{
    return std::make_unique<LoopbackPeer>([delivery](PeerConnection& connection) {
        if (connection.ReadMessage().empty())
            return;
        SendStretched(connection, "HTTP/1.1 200 Connection established\r\n", "\r\n", delivery);
        if (!connection.ReadMessage().empty())
            connection.Send(Ok("tunnelled", "Connection: close\r\n"));
    });
}

const char* const Script = "function FindProxyForURL(url, host) { return 'PROXY stretched.test:1'; }";

// What one path made of the answer: what it received, or why it refused it.
using Outcome = std::string;

Outcome Received(const std::string& what)
{
    return "received " + what;
}

Outcome Refused(const std::exception& error)
{
    return std::string("refused: ") + error.what();
}

// Every path refusing the head with the error; the resolver goes direct without
// the script.
std::map<std::string, Outcome> AllRefuse(const std::string& error)
{
    const Outcome refused = "refused: " + error;
    return {
        {"exchange", refused},
        {"download", refused},
        {"auto-config script", "proxies DIRECT"},
        {"CONNECT tunnel", refused},
    };
}

class ResponseHeadBounds : public korvex::test::ClientFixtureBase, public testing::Test {
protected:
    // Each path against its own server, all at once; their outcomes by name.
    std::map<std::string, Outcome> RunPaths(Delivery delivery)
    {
        const std::map<std::string, std::function<Outcome()>> paths = {
            {"exchange", [this, delivery] { return Exchange(delivery); }},
            {"download", [this, delivery] { return Download(delivery); }},
            {"auto-config script", [delivery] { return AutoconfigScript(delivery); }},
            {"CONNECT tunnel", [this, delivery] { return Tunnel(delivery); }},
        };
        std::map<std::string, std::future<Outcome>> running;
        for (const auto& [name, path] : paths)
            running.emplace(name, std::async(std::launch::async, path));
        std::map<std::string, Outcome> outcomes;
        for (auto& [name, outcome] : running)
            outcomes[name] = outcome.get();
        return outcomes;
    }

    Outcome Exchange(Delivery delivery)
    {
        auto server = StretchedServer("answer", delivery);
        auto connector = Connector(server->Url("/doc"));
        connector->SetRequestTimeoutMs(TimeoutMs);
        try {
            return Received(connector->GetReceivedBody());
        } catch (const KXException& error) {
            return Refused(error);
        }
    }

    Outcome Download(Delivery delivery)
    {
        auto server = StretchedServer("file contents", delivery);
        auto connector = Connector(server->Url("/file.txt"));
        connector->SetRequestTimeoutMs(TimeoutMs);
        try {
            const std::wstring path = HTTPConnector::DownloadUrl(*connector, korvex::test::WidePath(m_folder.Path()), nullptr);
            return Received(korvex::test::ReadFile(CUtils::WstringToStringUTF8(path)));
        } catch (const KXException& error) {
            return Refused(error);
        }
    }

    // The user's settings name the script's address; the resolver fetches it
    // as it does the WPAD addresses, and goes direct without a script.
    static Outcome AutoconfigScript(Delivery delivery)
    {
        auto server = StretchedServer(Script, delivery);
        ProxyPlatform platform;
        const std::wstring url = CUtils::StringUTF8ToWstring(server->Url("/proxy.pac"));
        platform.systemSettings = [url] {
            auto settings = std::make_unique<Platform::SystemProxyConfig>();
            settings->autoConfigUrl = url;
            return settings;
        };
        platform.fetch = &HTTPConnector::FetchAutoconfigScript;
        Proxy proxy(std::move(platform));
        proxy.SetProxyMode(Proxy::ESystem);
        std::string candidates;
        for (const ProxySetting& setting : proxy.GetProxyForHost("origin.test", "origin.test/doc", proxy))
            candidates += (candidates.empty() ? "" : " | ") + (setting.address.empty() ? "DIRECT" : setting.address);
        return "proxies " + candidates;
    }

    Outcome Tunnel(Delivery delivery)
    {
        auto proxyServer = StretchedProxy(delivery);
        std::unique_ptr<Proxy> proxy;
        {
            korvex::test::ScopedConfigFile config("proxy=127.0.0.1:" + std::to_string(proxyServer->Port()));
            proxy = std::make_unique<Proxy>(ProxyPlatform());
            proxy->InitDefaultProxy();
        }
        auto connector = Connector("http://origin.test:8080/doc");
        connector->SetProxy(*proxy);
        connector->SetRequestTimeoutMs(TimeoutMs);
        try {
            return Received(connector->GetReceivedBody());
        } catch (const KXException& error) {
            return Refused(error);
        }
    }

    korvex::test::TempDir m_folder{"korvex-head-bounds"};
};

} // namespace

TEST_F(ResponseHeadBounds, HeadsWithinTheServersLimitAreTaken)
{
    const std::map<std::string, Outcome> expected = {
        {"exchange", "received answer"},
        {"download", "received file contents"},
        {"auto-config script", "proxies stretched.test:1"},
        {"CONNECT tunnel", "received tunnelled"},
    };
    EXPECT_EQ(RunPaths({ServerHeadLimit - 200, false}), expected);
}

TEST_F(ResponseHeadBounds, HeadsLargerThanTheServerTakesAreRefused)
{
    EXPECT_EQ(RunPaths({16 * ServerHeadLimit, false}), AllRefuse("Response header fields too large"));
}

TEST_F(ResponseHeadBounds, HeadsStillComingAtTheTimeOutAreRefused)
{
    // Every receive gets bytes long before its own time-out: only a deadline for
    // the whole head ends the wait.
    EXPECT_EQ(RunPaths({0, true}), AllRefuse("Receiving headers timedout."));
}
