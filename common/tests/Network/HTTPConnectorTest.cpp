/*
 * Runs HTTPConnector against small peers on the loopback address, apart from a few rules that need
 * no connection, and checks both ends: the bytes a peer received and what the connector reports
 * back. A test composes a request, then asks for the response code, the body or a stream, and the
 * first such call opens the connection and carries out the exchange. The fixture's m_factory
 * counts connections, so a test can tell whether a finished exchange left one to reuse, while the
 * peer's own count confirms it from the other side. Peers are declared ahead of the connectors
 * that use them, so they outlive them.
 */
#include "Network/HTTPConnector.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Network/ClientTestSupport.h"
#include "Network/HTTPHeaders.h"
#include "Network/KXHTTPException.h"
#include "Network/MultipartBody.h"
#include "Streams/InputStream.h"
#include "Streams/OutputStream.h"
#include "Diagnostics/exceptions.h"
#include "support/LoopbackPeer.h"

using korvex::test::HasHeaderLine;
using korvex::test::KeepAliveOk;
using korvex::test::LoopbackPeer;
using korvex::test::Ok;
using korvex::test::PeerConnection;
using korvex::test::RecordingPeer;

namespace {

// The tests read exact entry and idle counts from the inherited m_factory, so a connection left
// behind by another test would falsify them. gtest builds a new fixture object for each test.
class HTTPConnectorTest : public korvex::test::ClientFixtureBase, public testing::Test {
};

} // namespace

// Pins the complete head of a plain GET byte for byte, so a changed default header or a changed
// order shows up here first.
TEST_F(HTTPConnectorTest, GetSendsTheDefaultHeadersInNameOrder)
{
    RecordingPeer peer([](const std::string&, int) { return Ok("hello"); });
    auto connector = Connector(peer.Url("/a/b?x=1"));
    EXPECT_EQ(connector->GetResponseCode(), 200);
    // The phrase comes from the peer's status line. The library's own text for 200 is "OK", so a
    // connector that looked the phrase up by code would fail here.
    EXPECT_EQ(connector->GetResponseMessage(), "Status");
    EXPECT_EQ(connector->GetReceivedBody(), "hello");
    EXPECT_EQ(connector->GetResponse(), L"hello");
    EXPECT_EQ(connector->GetState(), HTTPConnector::EBodyRead);
    ASSERT_EQ(peer.Requests().size(), 1u);
    // Host comes first and Content-Length last, with the four defaults sorted by name between
    // them. "Upgrade" precedes "User" because p sorts before s.
    EXPECT_EQ(peer.Requests()[0],
        "GET /a/b?x=1 HTTP/1.1\r\n"
        "Host: 127.0.0.1:" + std::to_string(peer.Peer().Port()) + "\r\n"
        "Accept: text/html;q=0.9,*/*;q=0.8\r\n"
        "Connection: keep-alive\r\n"
        "Upgrade-Insecure-Requests: 1\r\n"
        "User-Agent: KorvexConnector1.2\r\n"
        "Content-Length: 0\r\n"
        "\r\n");
}

// Added headers are sorted in among the defaults and written with each word capitalised, whatever
// case the caller used.
TEST_F(HTTPConnectorTest, PostWritesHeadersCapitalisedAndTheBody)
{
    RecordingPeer peer([](const std::string&, int) { return Ok(); });
    auto connector = Connector(peer.Url("/submit"));
    EXPECT_TRUE(connector->SetRequestMethod("POST"));
    connector->AddHeader("content-type", "application/json");
    connector->AddHeader("x-my-header", "v");
    // A Connection header without a value takes away the default keep-alive. The head then ends
    // with "Connection: close" after the length, not at the sorted place.
    connector->AddHeader("Connection", "");
    connector->AddStringData("{\"a\":");
    // Both calls append to one body. The wide text is encoded to UTF-8 first, so the length counts
    // bytes: 5 for the first piece, 2 for the u-umlaut and 1 for the brace make 8.
    connector->AddStringData(std::wstring(L"\u00fc}"), "utf8");
    EXPECT_EQ(connector->GetResponseCode(), 200);
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0],
        "POST /submit HTTP/1.1\r\n"
        "Host: 127.0.0.1:" + std::to_string(peer.Peer().Port()) + "\r\n"
        "Accept: text/html;q=0.9,*/*;q=0.8\r\n"
        "Content-Type: application/json\r\n"
        "Upgrade-Insecure-Requests: 1\r\n"
        "User-Agent: KorvexConnector1.2\r\n"
        "X-My-Header: v\r\n"
        "Content-Length: 8\r\n"
        "Connection: close\r\n"
        "\r\n"
        "{\"a\":\xC3\xBC}");
}

TEST_F(HTTPConnectorTest, ComposingRules)
{
    // Nothing here starts an exchange, so the connector needs neither a listening port nor a
    // factory.
    HTTPConnector connector(URI("http://127.0.0.1:1/"), nullptr);
    EXPECT_EQ(connector.GetMethod(), "GET");
    // Method names are matched with their case, and an unknown one returns false instead of
    // throwing. The method set before stays in force in both cases.
    EXPECT_FALSE(connector.SetRequestMethod("get"));
    EXPECT_FALSE(connector.SetRequestMethod(std::wstring(L"FETCH")));
    EXPECT_EQ(connector.GetMethod(), "GET");
    EXPECT_TRUE(connector.SetRequestMethod(std::wstring(L"PATCH")));
    EXPECT_EQ(connector.GetMethod(), "PATCH");

    // A positive time below 5000 ms is raised to 5000, a negative one becomes 0, and 0 stays 0. So
    // 100 and 4999 both give 5000, while 6000 is kept as it is.
    const std::pair<int, int> timeouts[] = {{100, 5000}, {-1, 0}, {0, 0}, {4999, 5000}, {6000, 6000}};
    for (auto [given, stored] : timeouts) {
        connector.SetRequestTimeoutMs(given);
        EXPECT_EQ(connector.GetRequestTimeoutMs(), stored) << given;
    }
    try {
        connector.AddStringData(L"x", "latin1");
        FAIL();
    } catch (const KXException& error) {
        EXPECT_STREQ(error.what(), "Unsupported encoding");
    }
    // One byte of ordinary data is enough to refuse a multipart body, since a request carries
    // either the one or the other.
    connector.AddData("x", 1);
    MultipartBody form;
    form.AddPart(L"a", std::wstring(L"1"));
    try {
        connector.AddMultipartData(form);
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Cant send multipart body while there are another data already set");
    }
}

// Once the response has arrived the request can't be changed any more. Each kind of late call has
// its own message, compared in full, so rewording one fails this test.
TEST_F(HTTPConnectorTest, ComposingAfterTheExchangeIsRefused)
{
    RecordingPeer peer([](const std::string&, int) { return Ok(); });
    auto connector = Connector(peer.Url("/"));
    EXPECT_EQ(connector->GetResponseCode(), 200);
    // Takes the calls as functions so one helper can check them all. ADD_FAILURE lets the later
    // checks run even if a call doesn't throw; an exception of another type passes through and
    // ends the test.
    auto expectMessage = [](const std::function<void()>& call, const char* message) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const KXIOException& error) {
            EXPECT_STREQ(error.what(), message);
        }
    };
    expectMessage([&] { connector->AddHeader("A", "b"); }, "Connector is not in composing request state");
    expectMessage([&] { connector->SetRequestMethod("POST"); }, "Connector is not in composing request state");
    expectMessage([&] { connector->SetFollowRedirects(false); }, "Connector is already connected");
    expectMessage([&] { connector->GetOutputStream(); }, "Connector is alredy used");
    // The body must be read in full before the next check: it is the consumed body, not the
    // finished exchange, that makes GetInputStream refuse.
    connector->GetReceivedBody();
    expectMessage([&] { connector->GetInputStream(); }, "Body already read");
}

// A failed attempt isn't repeated by asking again: the state stays EOpening, and the second call
// reports the earlier failure with its own message.
TEST_F(HTTPConnectorTest, ConnectionFailureLeavesTheConnectorOpening)
{
    const korvex::test::ClosedLoopbackPort closed;
    auto connector = Connector(closed.Url("/"));
    EXPECT_THROW(connector->GetResponseCode(), KXException);
    EXPECT_EQ(connector->GetState(), HTTPConnector::EOpening);
    try {
        connector->GetResponseCode();
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Connector failed to connect");
    }
    // The failed attempt must not stay counted in the factory, or dead entries would pile up
    // there.
    EXPECT_EQ(m_factory.GetEntryCount(), 0u);
}

TEST_F(HTTPConnectorTest, ResponseHeadThatIsNoResponse)
{
    // The answer is a well-formed head, but its first line is that of a request. Parsing therefore
    // succeeds, and it is the check for a response that refuses it.
    RecordingPeer peer([](const std::string&, int) { return std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n"); });
    auto connector = Connector(peer.Url("/"));
    try {
        connector->GetResponseCode();
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Unexpected headers type");
    }
}

// Covers the ways a body can end: after its length, with the zero chunk, with the connection, or
// at once because the status allows none.
TEST_F(HTTPConnectorTest, BodiesByLengthChunksAndConnectionEnd)
{
    struct Case {
        const char* name;
        std::string answer;
        std::string body;
    };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde", "abcde"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", "abcde"},
        {"until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabcde, then the end", "abcde, then the end"},
        {"until close without a byte", "HTTP/1.1 200 OK\r\n\r\n", ""},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own peer, which captures the loop's case by reference and is gone
        // before the next turn.
        LoopbackPeer peer([&](PeerConnection& connection) {
            // The request is read before answering and the connection closed after it. The close
            // is what ends the two "until close" bodies.
            connection.ReadMessage();
            connection.Send(c.answer);
            connection.Close();
        });
        auto connector = Connector(peer.Url("/"));
        EXPECT_EQ(connector->GetReceivedBody(), c.body) << c.name;
    }
}

TEST_F(HTTPConnectorTest, BodyUntilTheConnectionEndsLeavesNoConnectionToReuse)
{
    // The answer offers keep-alive, but its body ends only with the connection.
    LoopbackPeer peer([](PeerConnection& connection) {
        connection.ReadMessage();
        connection.Send("HTTP/1.1 200 OK\r\nKeep-Alive: timeout=5\r\n\r\nall ");
        // Sent in three parts with a large middle, so the body is bound to arrive over several
        // receives and must be joined in order.
        connection.Send(std::string(70000, 'x'));
        connection.Send(" until the end");
        connection.Close();
    });
    const std::string expected = "all " + std::string(70000, 'x') + " until the end";
    // The temporary connector is destroyed at the end of this statement, so the counts below see
    // the state after it has let go of its connection.
    EXPECT_EQ(Connector(peer.Url("/"))->GetReceivedBody(), expected);
    EXPECT_EQ(m_factory.GetIdleCount(), 0u);
    EXPECT_EQ(m_factory.GetEntryCount(), 0u);
    {
        auto connector = Connector(peer.Url("/"));
        InputStream& stream = connector->GetInputStream();
        std::string body;
        char block[4096];
        // Read gives a negative count at the end of the body, so the loop goes on for zero and
        // stops only below it.
        for (int64_t count; (count = stream.Read(block, sizeof block)) >= 0;)
            body.append(block, static_cast<size_t>(count));
        EXPECT_EQ(body, expected);
    }
    EXPECT_EQ(m_factory.GetEntryCount(), 0u);
    // One connection per request: the second connector had nothing to take over from the first.
    EXPECT_EQ(peer.Connections(), 2);
}

// A HEAD answer may state a length but sends no body. Waiting for the 100 bytes announced here
// would block, since the peer never sends them.
TEST_F(HTTPConnectorTest, HeadResponseHasNoBody)
{
    RecordingPeer peer([](const std::string&, int) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nKeep-Alive: timeout=5\r\n\r\n");
    });
    auto first = Connector(peer.Url("/"));
    first->SetRequestMethod("HEAD");
    EXPECT_EQ(first->GetReceivedBody(), "");
    EXPECT_EQ(first->GetReceivedHeaderValue("content-length"), "100");
    // The first connector still exists, so its connection must have been given back when its empty
    // body was read, not when the connector is destroyed. The count of 1 below depends on it.
    auto second = Connector(peer.Url("/"));
    second->SetRequestMethod("HEAD");
    EXPECT_EQ(second->GetResponseCode(), 200);
    EXPECT_EQ(peer.Peer().Connections(), 1);
}

// The cap is inclusive: a body of 100 bytes fails under a cap of 99 and passes under one of 100.
TEST_F(HTTPConnectorTest, BodyCap)
{
    RecordingPeer peer([](const std::string&, int) { return Ok(std::string(100, 'x')); });
    auto connector = Connector(peer.Url("/"));
    connector->SetMaxBodySize(99);
    try {
        connector->GetReceivedBody();
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Response body too large");
    }
    auto roomy = Connector(peer.Url("/"));
    roomy->SetMaxBodySize(100);
    EXPECT_EQ(roomy->GetReceivedBody().size(), 100u);
}

TEST_F(HTTPConnectorTest, FormResponses)
{
    RecordingPeer peer([](const std::string& request, int) {
        if (request.find("/form") != std::string::npos)
            return Ok("a=1&b=x%20y", "Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n");
        return Ok("{}", "Content-Type: application/json\r\n");
    });
    MultipartBody body;
    // The charset parameter behind the media type must not hide that this is a form. Values come
    // back decoded, so "x%20y" gives "x y", while the JSON answer below returns false.
    EXPECT_TRUE(Connector(peer.Url("/form"))->GetMultipartBody(body));
    EXPECT_EQ(body.GetPart(L"a"), L"1");
    EXPECT_EQ(body.GetPart(L"b"), L"x y");
    MultipartBody other;
    EXPECT_FALSE(Connector(peer.Url("/json"))->GetMultipartBody(other));
}

// Takes 8 of the 13 body bytes and drops the connector. Unless the other 5 were read off, they
// would stand in front of the next answer's head on the kept connection.
TEST_F(HTTPConnectorTest, ReadingTheBodyFromTheStream)
{
    RecordingPeer peer([](const std::string&, int) { return KeepAliveOk(5, "streamed body"); });
    {
        auto connector = Connector(peer.Url("/"));
        InputStream& stream = connector->GetInputStream();
        char buffer[8];
        EXPECT_EQ(stream.Read(buffer, sizeof buffer), 8);
        EXPECT_EQ(std::string(buffer, 8), "streamed");
        // The rest is read when the connector goes, so the connection can be kept.
    }
    EXPECT_EQ(m_factory.GetIdleCount(), 1u);
    EXPECT_EQ(Connector(peer.Url("/"))->GetReceivedBody(), "streamed body");
    EXPECT_EQ(peer.Peer().Connections(), 1);
}

// Getting the output stream sends the request with a body of unknown length, so it goes out in
// chunks and without Content-Length.
TEST_F(HTTPConnectorTest, StreamedUpload)
{
    RecordingPeer peer([](const std::string&, int) { return Ok("stored"); });
    auto connector = Connector(peer.Url("/upload"));
    connector->SetRequestMethod("PUT");
    // Data added before the stream is opened isn't lost: it becomes the first chunk, ahead of
    // anything written to the stream.
    connector->AddStringData("first ");
    OutputStream& body = connector->GetOutputStream();
    EXPECT_EQ(connector->GetState(), HTTPConnector::ESending);
    try {
        connector->GetOutputStream();
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Output stream already initialized");
    }
    body.Write("second", 6);
    // Asking for the response too early is refused without spoiling the upload: the stream can
    // still be closed and the exchange completed.
    try {
        connector->GetResponseCode();
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Output stream is not yet fully written");
    }
    body.Close();
    EXPECT_EQ(connector->GetResponseCode(), 200);
    EXPECT_EQ(connector->GetReceivedBody(), "stored");
    ASSERT_EQ(peer.Requests().size(), 1u);
    const std::string request = peer.Requests()[0];
    EXPECT_TRUE(HasHeaderLine(request, "Transfer-Encoding: chunked"));
    EXPECT_EQ(request.find("Content-Length"), std::string::npos);
    // Both pieces are 6 bytes long, hence the two chunks of size 6. Closing the stream adds the
    // zero chunk that ends the body.
    EXPECT_NE(request.find("\r\n\r\n6\r\nfirst \r\n6\r\nsecond\r\n0\r\n\r\n"), std::string::npos);
}

TEST_F(HTTPConnectorTest, TerminateEndsATransferInProgress)
{
    // Declared before the peer, whose handler refers to it, so it outlives the handler.
    std::atomic<bool> release{false};
    LoopbackPeer peer([&](PeerConnection& connection) {
        connection.ReadMessage();
        // Promises 1000 bytes, sends 4 and then holds the connection open, so the read below can't
        // end by itself.
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npart");
        connection.HoldUntil(release);
    });
    auto connector = Connector(peer.Url("/"));
    EXPECT_EQ(connector->GetResponseCode(), 200);
    EXPECT_FALSE(connector->IsTerminated());
    // The 50 ms give the main thread time to block in GetReceivedBody, so that Terminate has to
    // interrupt a running read from another thread.
    std::thread terminator([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        connector->Terminate();
    });
    EXPECT_THROW(connector->GetReceivedBody(), KXException);
    terminator.join();
    EXPECT_TRUE(connector->IsTerminated());
    release = true;
    // The connector is released before counting, to show that a terminated connection is dropped
    // and not kept for reuse.
    connector.reset();
    EXPECT_EQ(m_factory.GetEntryCount(), 0u);
}

TEST_F(HTTPConnectorTest, WaitingForTheAnswerEndsAtTheTimeOut)
{
    std::atomic<bool> release{false};
    LoopbackPeer peer([&](PeerConnection& connection) {
        connection.ReadMessage();
        connection.HoldUntil(release);
    });
    auto connector = Connector(peer.Url("/"));
    // Given 1, the connector stores 5000 ms (see ComposingRules), so this test takes about five
    // seconds.
    connector->SetRequestTimeoutMs(1);
    EXPECT_THROW(connector->GetResponseCode(), KXIOException);
    release = true;
    // The request must not be sent again over a second connection after the time-out.
    EXPECT_EQ(peer.Connections(), 1);
}

// GetError gives the response text if there is one and otherwise the phrase for the code, while
// what() stays the message passed in.
TEST(KXHTTPException, ErrorTextIsTheResponseTextOrTheStandardPhrase)
{
    Network::KXHTTPException withText(404, "Failed", "Gone fishing");
    EXPECT_EQ(withText.GetError(), L"Gone fishing");
    EXPECT_EQ(withText.GetErrorCode(), 404);
    EXPECT_STREQ(withText.what(), "Failed");
    Network::KXHTTPException withoutText(404, "Failed", "");
    EXPECT_EQ(withoutText.GetError(), L"Not Found");
}
