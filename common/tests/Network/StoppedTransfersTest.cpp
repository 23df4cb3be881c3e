// Outgoing transfers against servers that send a byte now and then, always
// inside the client's wait for the next one: the bounds that end such a transfer
// anyway (the TLS handshake's, the auto-config fetch's, a transfer time-out), and
// the stop of the thread that waits (Thread::Kill, a server's stop), which ends it
// at once. Only such a failure, one the stop caused, is logged as the stop's; any
// other failure of a handler that meets the stop keeps its error entry.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"
#include "MTUtils/Thread.h"
#include "Network/ClientTestSupport.h"
#include "Network/HTTPConnector.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/Socket.h"
#include "Streams/FileInputStream.h"
#include "support/ConsoleLog.h"
#include "support/DrippingPeer.h"
#include "support/FullDisk.h"
#include "support/LoopbackHttp.h"
#include "support/LoopbackServer.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

using Clock = std::chrono::steady_clock;

// What a bounded or stopped transfer may take on a loaded machine, far below
// what the peer drips (DrippingPeer::DripMs).
constexpr int kEndBoundMs = 20000;

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class TransferBounds : public ClientFixtureBase, public testing::Test {
protected:
    TempDir m_folder{"korvex-transfer-bounds"};
};

TEST_F(TransferBounds, ATlsHandshakeIsOverWithinTheRequestTimeOutAsAWhole)
{
    DrippingPeer peer(DrippingPeer::HandshakeRecordHead, false);
    std::unique_ptr<HTTPConnector> connector = Connector(peer.SecureUrl("/"));
    connector->SetRequestTimeoutMs(5000);
    const auto start = Clock::now();
    EXPECT_THROW(connector->GetResponseCode(), KXException);
    EXPECT_LT(MillisecondsSince(start), kEndBoundMs);
}

TEST_F(TransferBounds, AnAutoconfigScriptFetchIsOverWithinItsTimeOutAsAWhole)
{
    DrippingPeer peer(DrippingPeer::LongAnswerHead, true);
    std::wstring script;
    const auto start = Clock::now();
    EXPECT_THROW(HTTPConnector::FetchAutoconfigScript(peer.Url("/proxy.pac"), 5000, script), KXException);
    EXPECT_LT(MillisecondsSince(start), kEndBoundMs);
    EXPECT_TRUE(script.empty());
}

TEST_F(TransferBounds, ATransferTimeOutEndsADownloadHoweverItsServerSpacesTheBytes)
{
    DrippingPeer peer(DrippingPeer::LongAnswerHead, true);
    std::unique_ptr<HTTPConnector> connector = Connector(peer.Url("/package.zip"));
    connector->SetTransferTimeoutMs(2000);
    const auto start = Clock::now();
    EXPECT_THROW(HTTPConnector::DownloadUrl(*connector, WidePath(m_folder.Path()), nullptr), KXException);
    EXPECT_LT(MillisecondsSince(start), kEndBoundMs);
}

// A transfer on a thread of the library; what it threw.
struct Transfer {
    std::function<void()> run;
    std::string failure;

    static void Body(void* argument)
    {
        auto* transfer = static_cast<Transfer*>(argument);
        try {
            transfer->run();
        } catch (const KXException& error) {
            transfer->failure = error.what();
        }
    }
};

TEST_F(TransferBounds, KillEndsATransferThatWaitsOnItsServerAtOnce)
{
    struct Case {
        const char* why;
        std::string opening;
        bool readsRequest;
        bool secure;
    };
    const Case cases[] = {
        {"a TLS handshake", DrippingPeer::HandshakeRecordHead, false, true},
        {"the answer's body", DrippingPeer::LongAnswerHead, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DrippingPeer peer(c.opening, c.readsRequest);
        std::unique_ptr<HTTPConnector> connector = Connector(c.secure ? peer.SecureUrl("/") : peer.Url("/a.zip"));
        const std::wstring folder = WidePath(m_folder.Path());
        Transfer transfer{[&] { HTTPConnector::DownloadUrl(*connector, folder, nullptr); }, ""};
        MTUtils::Thread thread(&Transfer::Body, &transfer, true);
        ASSERT_TRUE(peer.AwaitDripping());
        const auto start = Clock::now();
        thread.Kill();
        thread.Join();
        EXPECT_LT(MillisecondsSince(start), kEndBoundMs);
        EXPECT_NE(transfer.failure.find(Network::Socket::StoppedText), std::string::npos) << transfer.failure;
    }
}

TEST_F(TransferBounds, StoppingAServerEndsItsHandlerThatWaitsOnAnotherServer)
{
    DrippingPeer peer(DrippingPeer::LongAnswerHead, true);
    const std::wstring folder = WidePath(m_folder.Path());
    FunctionHandler handler([&](HTTPRequest& request) {
        HTTPConnector::DownloadUrl(CUtils::StringUTF8ToWstring(peer.Url("/a.zip")), folder, nullptr);
        request.RespondHttp("downloaded", 200, "text/plain");
    });
    HTTPServer server("fetching server");
    server.RegisterRequestHandler(handler, L"fetch");
    const int port = StartOnFreePort(server);
    ASSERT_NE(port, 0);
    std::thread client([port] { Exchange(port, "GET /fetch HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
    ASSERT_TRUE(peer.AwaitDripping());
    const auto start = Clock::now();
    server.StopServer();
    EXPECT_LT(MillisecondsSince(start), kEndBoundMs);
    client.join();
}

// A handler whose worker the server's stop reaches while it works. A failure
// that the stop caused (it ended the handler's download, or closed the
// connection that the handler then answers) is one normal line; a failure of its
// own (a full disk, /dev/full) that comes once the worker's stop is raised is the
// error it always was.
TEST_F(TransferBounds, OnlyAFailureThatTheServersStopCausedIsLoggedAsTheStops)
{
    ScopedConfigFile config("consoleLog=2\nfileLog=0\n");
    DrippingPeer peer(DrippingPeer::LongAnswerHead, true);
    const std::wstring folder = WidePath(m_folder.Path());
    const char* const stopped = "Stopped while it was answered";
    const char* const failed = "ERROR Error - KXException while processing request";
    struct Case {
        const char* why;
        bool waitsOnPeer;
        std::function<void(HTTPRequest&)> work;
        const char* line;
        const char* notLine;
    };
    const Case cases[] = {
        {"a download that the stop ended", true,
            [&](HTTPRequest&) {
                HTTPConnector::DownloadUrl(CUtils::StringUTF8ToWstring(peer.Url("/a.zip")), folder, nullptr);
            },
            stopped, failed},
        {"an answer to the connection that the stop closed", false,
            [](HTTPRequest& request) {
                for (int waited = 0; waited < kEndBoundMs && request.CheckValid(false); waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            },
            stopped, failed},
        {"a full disk once the stop is raised", false,
            [](HTTPRequest&) {
                // Waits for the worker's stop as a handler's work goes on meanwhile.
                for (int waited = 0; waited < kEndBoundMs && MTUtils::StopRequest::PauseForCurrentThread(20);)
                    waited += 20;
                WriteOnAFullDisk();
            },
            failed, stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CKXLogger::ReinitializeForTests();
        std::atomic<bool> working{false};
        FunctionHandler handler([&](HTTPRequest& request) {
            working = true;
            c.work(request);
            request.RespondHttp("done", 200, "text/plain");
        });
        HTTPServer server("stopping server");
        server.RegisterRequestHandler(handler, L"work");
        const int port = StartOnFreePort(server);
        ASSERT_NE(port, 0);
        std::thread client([port] { Exchange(port, "GET /work HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
        if (c.waitsOnPeer) {
            EXPECT_TRUE(peer.AwaitDripping());
        }
        for (int waited = 0; !working && waited < kEndBoundMs; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server.StopServer();
        client.join();
        const std::string log = CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText());
        EXPECT_EQ(ConsoleLinesWith(c.line).size(), 1u) << log;
        EXPECT_TRUE(ConsoleLinesWith(c.notLine).empty()) << log;
    }
}

// A client that resets its connection while a large answer goes out: the send
// fails and closes the connection, and the handler's answer to that failure (as
// a route answers any failure) meets a closed connection. That is the client's
// going away, logged as such; no server was stopped.
TEST_F(TransferBounds, AClientsResetMidAnswerIsTheClientsFailureNotTheStops)
{
    ScopedConfigFile config("consoleLog=2\nfileLog=0\n");
    CKXLogger::ReinitializeForTests();
    const std::wstring large = WidePath(m_folder / "large.bin");
    WriteFile(m_folder / "large.bin", std::string(32 << 20, 'x'));
    std::atomic<bool> handled{false};
    FunctionHandler handler([&](HTTPRequest& request) {
        struct Handled {
            std::atomic<bool>& flag;
            ~Handled() { flag = true; }
        } mark{handled};
        try {
            FileInputStream input(large);
            request.RespondFile(input, std::numeric_limits<int64_t>::max(), 65536);
        } catch (const KXException& failure) {
            request.RespondJsonException(failure, 500);
        }
    });
    HTTPServer server("answering server");
    server.RegisterRequestHandler(handler, L"large");
    const int port = StartOnFreePort(server);
    ASSERT_NE(port, 0);
    {
        LoopbackClient client(port);
        ASSERT_TRUE(client.Send("GET /large HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        HttpResponse response;
        ASSERT_TRUE(client.ReadResponse(response, kResponseBoundMs, true));
        // Closed with a reset while the answer is still on its way.
        const linger reset{1, 0};
        ASSERT_EQ(setsockopt(client.Descriptor(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset)), 0);
    }
    for (int waited = 0; !handled && waited < kEndBoundMs; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(handled);
    server.StopServer();
    const std::string log = CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText());
    EXPECT_EQ(ConsoleLinesWith("Client went away while it was answered").size(), 1u) << log;
    EXPECT_TRUE(ConsoleLinesWith("Stopped while it was answered").empty()) << log;
    EXPECT_TRUE(ConsoleLinesWith("ERROR").empty()) << log;
}

} // namespace
} // namespace korvex::test
