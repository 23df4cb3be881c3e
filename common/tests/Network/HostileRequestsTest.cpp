/*
 * Starts a real HTTPServer on a loopback port, sends it raw request bytes, and checks the status,
 * the state of the connection and which targets reached a handler. The fixture lowers the server's
 * limits, registers the handlers and starts the server before a test body runs. The echo handler
 * notes its targets under m_lock, and tests read them through Targets(). The parameterised test
 * sends one request per case, while the later tests pace connections by hand to check deadlines,
 * the worker limit and the send time-out.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "support/LoopbackServer.h"

using korvex::test::FunctionHandler;
using korvex::test::HttpResponse;
using korvex::test::LoopbackClient;

namespace {

// Requests that a client may send to break or hold the server; each one gets its
// status, and the connection is closed (or not) as the case says.
struct HostileCase {
    const char* name;
    // Sent in a single Send(), exactly as written, and may be only part of a request.
    std::string bytes;
    int status;
    // True means that the answer must say Connection: close and that nothing may follow it; false
    // means that a second request on the same connection must still get 200.
    bool closed;
};

// Test names and failure reports show the case's name.
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// The TEST_F tests below use this fixture without a parameter, so SetUp() must not call
// GetParam().
class HostileRequestsTest : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override
    {
        // Starting from GetLimits() keeps the limits that are not set here. The small values let a
        // case pass a limit with few bytes and little waiting.
        HTTPServer::Limits limits = server.GetLimits();
        limits.maxHeadBytes = 4096;
        limits.maxBodyBytes = 65536;
        limits.requestTimeoutMs = 400;
        server.SetLimits(limits);
        server.RegisterRequestHandler(echo, L"echo");
        server.RegisterRequestHandler(echo, L"temp/(path*)");
        server.RegisterRequestHandler(injector, L"inject");
        port = korvex::test::StartOnFreePort(server);
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs against port
        // 0.
        ASSERT_NE(port, 0);
    }

    std::vector<std::string> Targets()
    {
        // Returns a copy made under the lock, so a caller can walk it while a handler adds to
        // m_targets.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_targets;
    }

    // The target is noted before the answer goes out, so a test that has read the answer finds its
    // target in the list. The inner block frees the lock before RespondHttp(), so a slow send does
    // not hold up other handlers.
    FunctionHandler echo { [this](HTTPRequest& request) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_targets.push_back(request.GetHeaders().GetRequestTarget());
        }
        request.RespondHttp(request.GetBody(), 200, "text/plain", "");
    } };
    // The value carries a line break and a second header line. The matching case expects 500 and
    // no Set-Cookie, so neither that header nor the 200 answer may reach the client.
    FunctionHandler injector { [](HTTPRequest& request) {
        request.AddResponseHeader("X-Name", "value\r\nSet-Cookie: stolen=1");
        request.RespondHttp("never", 200, "text/plain", "");
    } };
    HTTPServer server { "Hostile" };
    int port = 0;
    std::mutex m_lock;
    std::vector<std::string> m_targets;
};

TEST_P(HostileRequestsTest, AnsweredWithItsStatus)
{
    const HostileCase& c = GetParam();
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(c.bytes));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.status, c.status);
    EXPECT_FALSE(response.HasHeader("Set-Cookie"));
    if (c.closed) {
        EXPECT_EQ(response.Header("Connection"), "close");
        EXPECT_TRUE(client.WaitForClose(3000));
        // Nothing may follow the one answer: a Smuggled request taken from the leftover bytes
        // would show up here as a second response.
        EXPECT_EQ(client.Pending(), "");
    } else {
        // A second request shows that the server took exactly the first one from the stream; with
        // a miscounted body, leftover bytes would spoil this one.
        ASSERT_TRUE(client.Send("GET /echo HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        EXPECT_TRUE(client.ReadResponse(response));
        EXPECT_EQ(response.status, 200);
    }
    // No body was ever routed as a request of its own.
    for (const std::string& target : Targets())
        EXPECT_EQ(target.find("/smuggled"), std::string::npos);
}

// Ends its own line but not the head, so a case can add headers after it and close the head with
// one more \r\n.
const std::string Host = "Host: localhost\r\n";
// A complete request of 43 bytes: 24 for the request line, 17 for Host and 2 for the blank line.
// BodyIsNotARequest announces just that length, so there the text is a body and nothing else.
const std::string Smuggled = "GET /smuggled HTTP/1.1\r\nHost: localhost\r\n\r\n";

// Content-Length 65537 is one over the body limit, and the chunk size 10001 is hexadecimal for the
// same number, so both get 413 though no body byte is sent. The 408 cases lack the blank line, or
// 7 of 10 body bytes. A host is judged as a whole name without its port, so a name that merely
// begins with localhost is foreign. Paths are judged with escapes decoded: %2e%2E is refused like
// .., while a..b, .c and d. pass because no segment is exactly . or ...
INSTANTIATE_TEST_SUITE_P(Requests, HostileRequestsTest,
    testing::Values(
        HostileCase { "LengthAndChunked",
            "POST /echo HTTP/1.1\r\n" + Host + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + Smuggled, 400, true },
        HostileCase { "ChunkedAndLength",
            "POST /echo HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked\r\nContent-Length: 40\r\n\r\n0\r\n\r\n" + Smuggled, 400, true },
        HostileCase { "TwoLengths", "POST /echo HTTP/1.1\r\n" + Host + "Content-Length: 0\r\nContent-Length: 43\r\n\r\n" + Smuggled, 400, true },
        HostileCase { "NegativeLength", "POST /echo HTTP/1.1\r\n" + Host + "Content-Length: -1\r\n\r\n" + Smuggled, 400, true },
        HostileCase { "LengthWithSpaceBeforeColon", "POST /echo HTTP/1.1\r\n" + Host + "Content-Length : 43\r\n\r\n" + Smuggled, 400, true },
        HostileCase { "EncodingWithSpaceBeforeColon", "POST /echo HTTP/1.1\r\n" + Host + "Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n" + Smuggled,
            400, true },
        HostileCase { "OtherEncoding", "POST /echo HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n", 400, true },
        HostileCase { "FoldedEncoding", "POST /echo HTTP/1.1\r\n" + Host + "X-A: 1\r\n Transfer-Encoding: chunked\r\n\r\n", 400, true },
        HostileCase { "BareLineFeeds", "POST /echo HTTP/1.1\n" + Host + "Content-Length: 0\n\r\n", 400, true },
        HostileCase { "BadChunkSize", "POST /echo HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked\r\n\r\n-2\r\nxx\r\n0\r\n\r\n", 400, true },
        HostileCase { "PreflightWithABody",
            "OPTIONS /echo HTTP/1.1\r\n" + Host + "Content-Length: 1000\r\n\r\n" + Smuggled, 400, true },
        HostileCase { "PreflightWithAChunkedBody",
            "OPTIONS /echo HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + Smuggled, 400, true },
        HostileCase { "BodyIsNotARequest", "POST /echo HTTP/1.1\r\n" + Host + "Content-Length: 43\r\n\r\n" + Smuggled, 200, false },
        HostileCase { "EndlessHeaderLine", "GET /echo HTTP/1.1\r\n" + Host + "X-Long: " + std::string(8000, 'a'), 431, true },
        HostileCase { "ManyHeaders", "GET /echo HTTP/1.1\r\n" + Host + [] {
            // Ten lines of 8 bytes, ninety of 9 and five hundred of 10 make 5890 bytes, over the
            // head limit of 4096 although the single lines are short.
            std::string lines;
            for (int i = 0; i < 600; ++i)
                lines += "X-" + std::to_string(i) + ": v\r\n";
            return lines + "\r\n";
        }(), 431, true },
        HostileCase { "OversizedBody", "POST /echo HTTP/1.1\r\n" + Host + "Content-Length: 65537\r\n\r\n", 413, true },
        HostileCase { "OversizedChunks", "POST /echo HTTP/1.1\r\n" + Host + "Transfer-Encoding: chunked\r\n\r\n10001\r\n", 413, true },
        HostileCase { "IncompleteHeadTimesOut", "GET /echo HTTP/1.1\r\n" + Host, 408, true },
        HostileCase { "IncompleteBodyTimesOut", "POST /echo HTTP/1.1\r\n" + Host + "Content-Length: 10\r\n\r\nabc", 408, true },
        HostileCase { "ForeignHost", "GET /echo HTTP/1.1\r\nHost: attacker.example\r\n\r\n", 403, true },
        HostileCase { "RebindingHostWithPort", "GET /echo HTTP/1.1\r\nHost: attacker.example:24000\r\n\r\n", 403, true },
        HostileCase { "LoopbackLookalike", "GET /echo HTTP/1.1\r\nHost: 127.0.0.1.attacker.example\r\n\r\n", 403, true },
        HostileCase { "LocalhostPrefix", "GET /echo HTTP/1.1\r\nHost: localhost.attacker.example\r\n\r\n", 403, true },
        HostileCase { "NoHost", "GET /echo HTTP/1.1\r\n\r\n", 403, true },
        HostileCase { "TwoHosts", "GET /echo HTTP/1.1\r\n" + Host + "Host: attacker.example\r\n\r\n", 400, true },
        HostileCase { "LocalhostAnyCaseAndPort", "GET /echo HTTP/1.1\r\nHost: LocalHost:8080\r\n\r\n", 200, false },
        HostileCase { "LoopbackAddress", "GET /echo HTTP/1.1\r\nHost: 127.0.0.1:24001\r\n\r\n", 200, false },
        HostileCase { "IPv6Loopback", "GET /echo HTTP/1.1\r\nHost: [::1]:24001\r\n\r\n", 200, false },
        HostileCase { "DotDot", "GET /temp/../secret HTTP/1.1\r\n" + Host + "\r\n", 400, true },
        HostileCase { "EncodedDotDot", "GET /temp/%2e%2E/secret HTTP/1.1\r\n" + Host + "\r\n", 400, true },
        HostileCase { "EncodedSlashDotDot", "GET /temp/a%2F..%2Fb HTTP/1.1\r\n" + Host + "\r\n", 400, true },
        HostileCase { "Dot", "GET /temp/./x HTTP/1.1\r\n" + Host + "\r\n", 400, true },
        HostileCase { "TrailingDotDot", "GET /temp/a/.. HTTP/1.1\r\n" + Host + "\r\n", 400, true },
        HostileCase { "EncodedNul", "GET /temp/a%00.txt HTTP/1.1\r\n" + Host + "\r\n", 400, true },
        HostileCase { "Backslash", "GET /temp/..\\secret HTTP/1.1\r\n" + Host + "\r\n", 400, true },
        HostileCase { "EncodedBackslash", "GET /temp/..%5Csecret HTTP/1.1\r\n" + Host + "\r\n", 400, true },
        HostileCase { "DotsInNamesAreFine", "GET /temp/a..b/.c/d. HTTP/1.1\r\n" + Host + "\r\n", 200, false },
        HostileCase { "NewerVersion", "GET /echo HTTP/2.0\r\n" + Host + "\r\n", 400, true },
        HostileCase { "NoVersion", "GET /echo\r\n" + Host + "\r\n", 400, true },
        HostileCase { "ExtraWordsInRequestLine", "GET /echo HTTP/1.1 extra\r\n" + Host + "\r\n", 400, true },
        HostileCase { "LineBreakInAHandlersHeader", "GET /inject HTTP/1.1\r\n" + Host + "\r\n", 500, true }),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(HostileRequestsTest, ResponseLineInsteadOfARequestEndsTheConnection)
{
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_TRUE(client.WaitForClose(3000));
    // The connection ends without an answer, not even a 400.
    EXPECT_EQ(client.Pending(), "");
}

TEST_F(HostileRequestsTest, OneByteASecondIsCutOff)
{
    // With a request deadline of 400 ms, a client that sends a byte every 50 ms
    // gets 408 long before its head is complete.
    LoopbackClient client(port);
    // These are 152 bytes, which at one per 50 ms would take about 7.6 s. The 400 ms count for the
    // whole request: a time-out restarted by each byte would never run out at this pace.
    std::string request = "GET /echo HTTP/1.1\r\n" + Host + "X-Padding: " + std::string(100, 'p') + "\r\n\r\n";
    size_t sent = 0;
    HttpResponse response;
    bool answered = false;
    while (sent < request.size() && !answered) {
        // A failed send means that the connection is gone; the loop then ends without an answer,
        // and the check of answered reports it.
        if (!client.Send(request.substr(sent++, 1)))
            break;
        // Waiting up to 50 ms for an answer also sets the pace of the sending.
        answered = client.ReadResponse(response, 50);
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(response.status, 408);
    EXPECT_LT(sent, request.size());
    EXPECT_TRUE(client.WaitForClose(3000));
}

TEST_F(HostileRequestsTest, SlowClientsDoNotHoldEveryWorker)
{
    // The server already runs, so the new worker limit has to take effect without a restart. The
    // 400 ms deadline from SetUp() stays.
    HTTPServer::Limits limits = server.GetLimits();
    limits.workerLimit = 4;
    server.SetLimits(limits);
    // As many silent half-requests as there are workers, then a normal request.
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>(port));
        ASSERT_TRUE(slow.back()->Send("GET /echo HTTP/1.1\r\n"));
    }
    LoopbackClient normal(port);
    ASSERT_TRUE(normal.Send("GET /echo HTTP/1.1\r\n" + Host + "\r\n"));
    HttpResponse response;
    // The 3 s cover the 400 ms deadline, so the normal request may also be served once the slow
    // ones time out; the next test rules that way out.
    ASSERT_TRUE(normal.ReadResponse(response, 3000));
    EXPECT_EQ(response.status, 200);
    for (auto& client : slow) {
        ASSERT_TRUE(client->ReadResponse(response, 3000));
        EXPECT_EQ(response.status, 408);
    }
}

// Heads that come in slowly, with one worker and a deadline far off: the worker
// serves others meanwhile, and a head keeps what came of it while it waited
// without a worker.
TEST_F(HostileRequestsTest, IncompleteHeadsWaitWithoutAWorker)
{
    HTTPServer::Limits limits = server.GetLimits();
    limits.workerLimit = 1;
    // At 60 s no 408 comes to free a worker that stays with a slow head, so the normal requests
    // are answered only if the worker leaves such heads by itself.
    limits.requestTimeoutMs = 60000;
    server.SetLimits(limits);
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>(port));
        // The number in the query tells the slow requests apart when their targets are looked up
        // at the end.
        ASSERT_TRUE(slow.back()->Send("GET /echo?slow=" + std::to_string(i) + " HTTP/1.1\r\n"));
    }
    HttpResponse response;
    for (int round = 0; round < 3; ++round) {
        LoopbackClient normal(port);
        ASSERT_TRUE(normal.Send("GET /echo HTTP/1.1\r\n" + Host + "\r\n"));
        ASSERT_TRUE(normal.ReadResponse(response));
        EXPECT_EQ(response.status, 200);
        for (auto& client : slow) {
            // Served before the slow heads, which have had no answer.
            EXPECT_FALSE(client->ReadResponse(response, 0));
            // The heads grow by one line a round. In the end each has come in five sends: the
            // request line, three X-Line headers, and Host with the blank line.
            ASSERT_TRUE(client->Send("X-Line-" + std::to_string(round) + ": 1\r\n"));
        }
    }
    for (auto& client : slow) {
        ASSERT_TRUE(client->Send(Host + "\r\n"));
        ASSERT_TRUE(client->ReadResponse(response));
        EXPECT_EQ(response.status, 200);
    }
    std::vector<std::string> targets = Targets();
    // Finding the query shows that the request line, the first piece sent, was kept through the
    // waiting.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(std::find(targets.begin(), targets.end(), "/echo?slow=" + std::to_string(i)), targets.end());
}

TEST_F(HostileRequestsTest, AHeadThatWaitsWithoutAWorkerIsStillCutOffAtItsDeadline)
{
    // The request deadline stays at 400 ms from SetUp(), so the slow head is due for its 408 even
    // while no worker holds it.
    HTTPServer::Limits limits = server.GetLimits();
    limits.workerLimit = 1;
    server.SetLimits(limits);
    LoopbackClient slow(port);
    ASSERT_TRUE(slow.Send("GET /echo HTTP/1.1\r\n"));
    // The normal request takes the only worker from the slow head.
    LoopbackClient normal(port);
    ASSERT_TRUE(normal.Send("GET /echo HTTP/1.1\r\n" + Host + "\r\n"));
    HttpResponse response;
    ASSERT_TRUE(normal.ReadResponse(response));
    EXPECT_EQ(response.status, 200);
    ASSERT_TRUE(slow.ReadResponse(response));
    EXPECT_EQ(response.status, 408);
    EXPECT_TRUE(slow.WaitForClose(3000));
}

TEST_F(HostileRequestsTest, AClientThatDoesNotReadDoesNotFreezeTheOthers)
{
    HTTPServer::Limits limits = server.GetLimits();
    limits.sendTimeoutMs = 300;
    limits.maxBodyBytes = 64 * 1024 * 1024;
    server.SetLimits(limits);
    // The restart may give another port, so the rest of the test uses again and not port. The
    // handlers registered in SetUp() stay in place, as the /echo requests below rely on.
    server.StopServer();
    int again = korvex::test::StartOnFreePort(server);
    ASSERT_NE(again, 0);
    // An answer of 32 MB does not fit into the socket buffers, so the server's send has to wait
    // for a client that does not read.
    FunctionHandler big([](HTTPRequest& request) { request.RespondHttp(std::string(32 * 1024 * 1024, 'b'), 200, "text/plain", ""); });
    server.RegisterRequestHandler(big, L"big");
    // This client asks for 32 MB and never reads it.
    LoopbackClient stuck(again);
    ASSERT_TRUE(stuck.Send("GET /big HTTP/1.1\r\n" + Host + "\r\n"));
    // The others are served while the answer is being sent.
    pollfd answerBegun { stuck.Descriptor(), POLLIN, 0 };
    // poll() reports the first bytes but leaves them unread, so the send is known to have begun
    // while the client still takes nothing.
    ASSERT_EQ(poll(&answerBegun, 1, 20000), 1);
    for (int i = 0; i < 5; ++i) {
        HttpResponse response = korvex::test::Exchange(again, "GET /echo HTTP/1.1\r\n" + Host + "\r\n", 3000);
        EXPECT_EQ(response.status, 200);
    }
    // The stuck connection is given up after the send time-out, however long the
    // answer took to begin: the server closes its end, and when the client
    // finally reads, the answer breaks off.
    auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // This wait has to come before WaitForClose(), which reads: reading earlier would make room
    // and let the server finish the answer. The 20 s bound turns a connection that is never given
    // up into a failed check.
    while (korvex::test::ServerEndOf(stuck.Descriptor()) >= 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LT(korvex::test::ServerEndOf(stuck.Descriptor()), 0);
    EXPECT_TRUE(stuck.WaitForClose(5000));
    // The body alone is 32 MB, so fewer bytes in all mean that the answer was cut short.
    EXPECT_LT(stuck.Pending().size(), 32u * 1024 * 1024);
}

} // namespace
