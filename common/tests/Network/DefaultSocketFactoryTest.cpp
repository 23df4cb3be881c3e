/*
 * Tests the pool of client connections against peers on the loopback interface, and then the
 * fetching of proxy autoconfiguration scripts. Pool tests compare two views: how many connections
 * the peer accepted, and how many entries the factory holds, idle or in total. Some go through a
 * connector, which takes a socket and gives it back by itself; others call GetConnection directly
 * and must return each socket with ReleaseConnection, where a keep-alive of 0 closes it. An entry
 * counts as idle only between a release and the next GetConnection for the same key.
 */
#include "Network/DefaultSocketFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Network/ClientTestSupport.h"
#include "Network/HTTPConnector.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/Proxy.h"
#include "Network/ProxyPlatform.h"
#include "Network/Socket.h"
#include "Diagnostics/exceptions.h"
#include "support/LoopbackPeer.h"
#include "support/LoopbackServer.h"

using korvex::test::KeepAliveOk;
using korvex::test::LoopbackPeer;
using korvex::test::Ok;
using korvex::test::PeerConnection;
using korvex::test::RecordingPeer;

namespace {

class ConnectionPoolTest : public korvex::test::ClientFixtureBase, public testing::Test {
protected:
    // The body of a GET through the pool.
    std::string Get(const std::string& url) { return Connector(url)->GetReceivedBody(); }
};

// Reading the directory opens a descriptor of its own, which is counted as well. This adds the
// same amount to each call, so the difference between two results is still right.
size_t OpenDescriptors()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

TEST_F(ConnectionPoolTest, KeepAliveReusesTheConnectionUntilItExpires)
{
    RecordingPeer peer([](const std::string&, int) { return KeepAliveOk(5); });
    Get(peer.Url("/a"));
    EXPECT_EQ(m_factory.GetIdleCount(), 1u);
    auto second = Connector(peer.Url("/a"));
    EXPECT_EQ(second->GetResponseCode(), 200);
    EXPECT_EQ(peer.Peer().Connections(), 1);
    // Drops the connector before the clock moves, so that it cannot still hold the connection when
    // the next Get looks for an idle one.
    second.reset();

    // The timeout is 5 seconds. At second 4 the connection is still good, and the answer to this
    // Get extends it to second 9; the later step of 6 seconds leads to second 10, which is past
    // it.
    AdvanceSeconds(4);
    Get(peer.Url("/a"));
    EXPECT_EQ(peer.Peer().Connections(), 1);

    // Each answer renews the keep-alive; past it the entry is dropped.
    AdvanceSeconds(6);
    // Time alone removes nothing: the expired entry is still counted here. The next Get drops it
    // and opens a second connection, so the entry count afterwards is 1 and not 2.
    EXPECT_EQ(m_factory.GetIdleCount(), 1u);
    Get(peer.Url("/a"));
    EXPECT_EQ(peer.Peer().Connections(), 2);
    EXPECT_EQ(m_factory.GetEntryCount(), 1u);
}

// Two queries on /a share one connection, while /b opens its own even though host and port are the
// same.
TEST_F(ConnectionPoolTest, TheKeyIsTargetAndPathButNotTheQuery)
{
    RecordingPeer peer([](const std::string&, int) { return KeepAliveOk(5); });
    Get(peer.Url("/a?x=1"));
    Get(peer.Url("/a?x=2"));
    EXPECT_EQ(peer.Peer().Connections(), 1);
    Get(peer.Url("/b"));
    EXPECT_EQ(peer.Peer().Connections(), 2);
    EXPECT_EQ(m_factory.GetIdleCount(), 2u);
}

TEST_F(ConnectionPoolTest, WhatTheAnswerSaysAboutTheConnection)
{
    struct Case {
        const char* name;
        std::string answer;
        bool kept;
    };
    // To be kept, a connection needs a keep-alive time above 0, must not be due to close, and must
    // have nothing left to read after the body. HTTP/1.0 closes unless told otherwise, hence its
    // two rows. Extra bytes such as "HTTP/1.1 200" would be taken for the start of the next answer
    // if the connection were used again.
    const Case cases[] = {
        {"keep-alive header", KeepAliveOk(5), true},
        {"no keep-alive header", Ok(), false},
        {"keep-alive of 0", KeepAliveOk(0), false},
        {"connection close", Ok("ok", "Keep-Alive: timeout=5\r\nConnection: close\r\n"), false},
        {"HTTP/1.0 without Connection", "HTTP/1.0 200 OK\r\nKeep-Alive: timeout=5\r\nContent-Length: 2\r\n\r\nok", false},
        {"HTTP/1.0 with keep-alive",
            "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5\r\nContent-Length: 2\r\n\r\nok", true},
        {"bytes beyond the body", Ok("ok", "Keep-Alive: timeout=5\r\n") + "HTTP/1.1 200", false},
    };
    for (const Case& c : cases) {
        // A new factory for each row makes the counts start at zero. It is declared before the
        // connector, so it is destroyed after it and is still there when the connector lets go.
        DefaultSocketFactory factory;
        RecordingPeer peer([&](const std::string&, int) { return c.answer; });
        auto connector = std::make_unique<HTTPConnector>(URI(peer.Url("/")), nullptr);
        connector->SetSocketFactory(factory);
        EXPECT_EQ(connector->GetReceivedBody(), "ok") << c.name;
        // The connector is still alive here, so it is reading the body to its end that returns the
        // connection, not the destructor.
        EXPECT_EQ(factory.GetIdleCount(), c.kept ? 1u : 0u) << c.name;
        EXPECT_EQ(factory.GetEntryCount(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST_F(ConnectionPoolTest, IdleConnectionClosedByTheServerIsSweptAndReplaced)
{
    // The handler serves one message and returns, which ends the connection although 60 seconds
    // were announced.
    LoopbackPeer peer([](PeerConnection& connection) {
        connection.ReadMessage();
        connection.Send(KeepAliveOk(60));
        // The server forgets the connection at once, whatever it announced.
    });
    Get(peer.Url("/"));
    // The close reaches the pool's socket only when someone reads it; the next
    // request finds out and goes out again on a new connection.
    EXPECT_EQ(Get(peer.Url("/")), "ok");
    EXPECT_EQ(peer.Connections(), 2);
}

TEST_F(ConnectionPoolTest, StaleConnectionIsRetriedOnceWithTheSameRequest)
{
    // The peer's handler writes the list and the test reads it, so both take the lock.
    std::mutex lock;
    std::vector<std::string> requests;
    LoopbackPeer peer([&](PeerConnection& connection) {
        std::string request = connection.ReadMessage();
        {
            std::lock_guard<std::mutex> guard(lock);
            requests.push_back(request);
        }
        connection.Send(KeepAliveOk(60, "answer"));
        // Closes after the first answer while announcing a keep-alive.
    });
    Get(peer.Url("/"));
    auto connector = Connector(peer.Url("/"));
    // A POST with a body shows that the whole request is sent again, not just its headers. The
    // pooled connection is already closed by the peer, so the first attempt finds no reader and
    // only the second one is recorded.
    connector->SetRequestMethod("POST");
    connector->AddStringData("body again");
    EXPECT_EQ(connector->GetReceivedBody(), "answer");
    EXPECT_EQ(peer.Connections(), 2);
    std::lock_guard<std::mutex> guard(lock);
    // One entry is the opening GET, the other the POST that arrived on the new connection. The
    // text "body again" is 10 characters long, which is the length cut from the end.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].substr(requests[1].size() - 10), "body again");
}

// The retry is meant for reused connections, which may have gone stale while idle. When a new
// connection closes without an answer, the error goes to the caller and the peer sees a single
// connection.
TEST_F(ConnectionPoolTest, FreshConnectionClosedWithoutAnswerIsNotRetried)
{
    LoopbackPeer peer([](PeerConnection& connection) { connection.ReadMessage(); });
    auto connector = Connector(peer.Url("/"));
    try {
        connector->GetResponseCode();
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Connection closed before headers was received.");
    }
    EXPECT_EQ(peer.Connections(), 1);
    // The connector has to go before the count, so that whatever it still held is back with the
    // factory.
    connector.reset();
    EXPECT_EQ(m_factory.GetEntryCount(), 0u);
}

TEST_F(ConnectionPoolTest, ReleaseRules)
{
    // Reading to the end keeps the peer's side open until the client closes, so the pool never
    // finds a dead connection in this test.
    LoopbackPeer peer([](PeerConnection& connection) { connection.ReadToEnd(); });
    const std::string url = peer.Url("/x");
    Network::Socket* first = m_factory.GetConnection(url, nullptr, nullptr);
    EXPECT_FALSE(m_factory.IsReusedConnection(first));
    // After a release the caller no longer owns the socket. The pointer is kept only to compare it
    // with what GetConnection returns next.
    m_factory.ReleaseConnection(first, 10);
    Network::Socket* again = m_factory.GetConnection(url, nullptr, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(m_factory.IsReusedConnection(again));
    // In use: another request for the target gets its own connection.
    Network::Socket* second = m_factory.GetConnection(url, nullptr, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(m_factory.GetEntryCount(), 2u);
    // A keep-alive of 0 takes the entry out at once, which leaves only the one still in use.
    m_factory.ReleaseConnection(second, 0);
    EXPECT_EQ(m_factory.GetEntryCount(), 1u);
    // A socket the pool does not know is closed and deleted too.
    auto* stranger = new Network::Socket();
    m_factory.ReleaseConnection(stranger, 10);
    EXPECT_EQ(m_factory.GetEntryCount(), 1u);
    m_factory.ReleaseConnection(again, 10);
    EXPECT_EQ(m_factory.GetIdleCount(), 1u);
}

TEST_F(ConnectionPoolTest, EachRequestIsKeyedByItsOwnUrlAndPort)
{
    LoopbackPeer first([](PeerConnection& connection) { connection.ReadToEnd(); });
    LoopbackPeer second([](PeerConnection& connection) { connection.ReadToEnd(); });
    const std::string url = first.Url("/x");
    // A port of -1 means the port written in the URL; any other value passed here replaces it.
    auto get = [this](const std::string& target, int port) {
        return m_factory.GetConnection(target, port, nullptr, nullptr, SocketFactory::DefaultTimeoutMs);
    };
    Network::Socket* toFirst = get(url, -1);
    EXPECT_EQ(toFirst->GetRemoteAddress().GetPort(), first.Port());
    m_factory.ReleaseConnection(toFirst, 10);
    // The same URL with another port is another target.
    Network::Socket* toSecond = get(url, second.Port());
    EXPECT_NE(toSecond, toFirst);
    EXPECT_EQ(toSecond->GetRemoteAddress().GetPort(), second.Port());
    m_factory.ReleaseConnection(toSecond, 10);
    // Asked in turns, each finds its own idle connection again.
    for (int round = 0; round < 2; ++round) {
        Network::Socket* again = get(url, -1);
        EXPECT_EQ(again, toFirst);
        m_factory.ReleaseConnection(again, 10);
        // The second peer's own URL and the first URL with the port replaced lead to the same idle
        // socket, so the key holds the port really used and not the text of the URL.
        again = get(second.Url("/x"), -1);
        EXPECT_EQ(again, toSecond);
        m_factory.ReleaseConnection(again, 10);
        again = get(url, second.Port());
        EXPECT_EQ(again, toSecond);
        m_factory.ReleaseConnection(again, 10);
    }
    Network::Socket* otherPath = get(url + "/y", -1);
    EXPECT_NE(otherPath, toFirst);
    m_factory.ReleaseConnection(otherPath, 0);
}

TEST_F(ConnectionPoolTest, IdleConnectionsAreCapped)
{
    LoopbackPeer peer([](PeerConnection& connection) { connection.ReadToEnd(); });
    std::vector<Network::Socket*> sockets;
    // Forty different paths make forty keys, and none is released inside the loop, so no socket is
    // handed out twice.
    for (int i = 0; i < 40; ++i)
        sockets.push_back(m_factory.GetConnection(peer.Url("/" + std::to_string(i)), nullptr, nullptr));
    // The keep-alive times run from 100 for path /0 to 139 for path /39. Path /0 is therefore the
    // first to be dropped once the cap is passed, and /39 the last.
    for (size_t i = 0; i < sockets.size(); ++i)
        m_factory.ReleaseConnection(sockets[i], static_cast<int>(100 + i));
    EXPECT_EQ(m_factory.GetIdleCount(), DefaultSocketFactory::MaxIdleConnections);
    // The ones closest to expiry went first.
    Network::Socket* last = m_factory.GetConnection(peer.Url("/39"), nullptr, nullptr);
    EXPECT_EQ(last, sockets[39]);
    Network::Socket* firstAgain = m_factory.GetConnection(peer.Url("/0"), nullptr, nullptr);
    EXPECT_NE(firstAgain, sockets[0]);
    m_factory.ReleaseConnection(last, 0);
    m_factory.ReleaseConnection(firstAgain, 0);
}

TEST_F(ConnectionPoolTest, ManyRequestsToManyPathsKeepTheDescriptorsBounded)
{
    HTTPServer server("pool test");
    korvex::test::FunctionHandler handler([](HTTPRequest& request) { request.RespondHttp("ok"); });
    server.RegisterRequestHandler(handler, L"p/(n)");
    const int port = korvex::test::StartOnFreePort(server);
    ASSERT_NE(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/p/";

    // Warms up with two rounds over the hundred paths, so that descriptors opened once at the
    // start are already part of the count taken next.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Get(base + std::to_string(i % 100)), "ok");
    const size_t before = OpenDescriptors();
    // Requests 0 to 9 go to path 0, 10 to 19 to path 1, and request 1000 is back at path 0. That
    // makes ten rounds, with reuse inside each run of ten and a change of key between runs.
    for (int i = 0; i < 10000; ++i) {
        // Runs of ten requests to one path, over a hundred paths.
        ASSERT_EQ(Get(base + std::to_string((i / 10) % 100)), "ok") << i;
    }
    EXPECT_LE(m_factory.GetIdleCount(), DefaultSocketFactory::MaxIdleConnections);
    // Equal counts mean that no entry is still marked as in use after its request ended.
    EXPECT_EQ(m_factory.GetEntryCount(), m_factory.GetIdleCount());
    // Client and server live in this process, so both ends of a connection count. The 8 leaves
    // room for a few that are open at this moment, while a leak per request or per path would go
    // far beyond it.
    EXPECT_LE(OpenDescriptors(), before + 8);
    // The handler is declared after the server and so destroyed before it; stopping here ends the
    // serving while the handler still exists.
    server.StopServer();
}

TEST(AutoconfigScriptFetch, ScriptsComeOverHttpWithTheClient)
{
    RecordingPeer peer([](const std::string& request, int) {
        // The space after the name makes the whole path match, so a longer path with the same
        // beginning gets the 404.
        if (request.find("GET /proxy.pac ") == 0)
            return Ok("function FindProxyForURL(url, host) { return \"PROXY gate:3128; DIRECT\"; }");
        return LoopbackPeer::Response(404, "", "");
    });
    std::wstring script;
    // A 404 is reported through the return value and not as an exception, and the script stays
    // empty.
    EXPECT_EQ(HTTPConnector::FetchAutoconfigScript(peer.Url("/missing.pac"), 5000, script), 404);
    EXPECT_TRUE(script.empty());

    SocketFactory::GetDefault();
    Proxy resolver(ProxyPlatform::System());
    std::vector<std::string> urls = {peer.Url("/missing.pac"), peer.Url("/proxy.pac")};
    const std::wstring& found = resolver.GetProxyAutoconfigScript(urls, false);
    EXPECT_NE(found.find(L"PROXY gate:3128"), std::wstring::npos);
    // One request comes from the direct fetch above and two from the search, which tries the
    // missing script first and then goes on to the next URL.
    EXPECT_EQ(peer.Requests().size(), 3u);
}

namespace {

// A script of exactly `size` bytes that answers `answer`: a block comment pads it.
std::string PaddedScript(size_t size, const std::string& answer)
{
    const std::string body = " function FindProxyForURL(url, host) { return \"" + answer + "\"; }";
    // The 4 stands for the two comment marks of two bytes each. With a body of 70 bytes and a size
    // of 1000, 926 fill characters are written. The size must be at least the body plus 4, or the
    // unsigned subtraction wraps around to a huge length.
    return "/*" + std::string(size - body.size() - 4, 'x') + "*/" + body;
}

} // namespace

TEST(AutoconfigScriptFetch, AScriptLargerThanAnyRealOneIsPassedOver)
{
    // The limit is inclusive: a script of exactly this size is accepted, and one byte more is
    // refused.
    const size_t cap = static_cast<size_t>(HTTPConnector::MaxAutoconfigScriptSize);
    const std::string atTheCap = PaddedScript(cap, "PROXY edge:1");
    const std::string pastTheCap = PaddedScript(cap + 1, "PROXY flood:1");
    RecordingPeer peer([&](const std::string& request, int) {
        if (request.find("GET /edge.pac ") == 0)
            return Ok(atTheCap);
        if (request.find("GET /flood.pac ") == 0)
            return Ok(pastTheCap);
        return Ok("function FindProxyForURL(url, host) { return \"PROXY gate:3128\"; }");
    });
    std::wstring script;
    EXPECT_EQ(HTTPConnector::FetchAutoconfigScript(peer.Url("/edge.pac"), 5000, script), 200);
    // The script is plain ASCII, so each byte becomes one wide character and the two lengths can
    // be compared.
    EXPECT_EQ(script.size(), cap);
    // Emptied first, so that the check after the exception shows that the refused fetch left no
    // part of its text behind.
    script.clear();
    EXPECT_THROW(HTTPConnector::FetchAutoconfigScript(peer.Url("/flood.pac"), 5000, script), KXIOException);
    EXPECT_TRUE(script.empty());

    // The search moves on past the oversized script, as past any failed fetch.
    SocketFactory::GetDefault();
    Proxy resolver(ProxyPlatform::System());
    std::vector<std::string> urls = {peer.Url("/flood.pac"), peer.Url("/proxy.pac")};
    const std::wstring& found = resolver.GetProxyAutoconfigScript(urls, false);
    EXPECT_NE(found.find(L"PROXY gate:3128"), std::wstring::npos);
    // The oversized script names "flood" in its answer, so finding that word would mean that some
    // of it got through.
    EXPECT_EQ(found.find(L"flood"), std::wstring::npos);
}
