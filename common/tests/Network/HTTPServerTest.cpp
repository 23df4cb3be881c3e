#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Config/KXLogger.h"
#include "MTUtils/StopException.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Platform/NamedMutex.h"
#include "Diagnostics/exceptions.h"
#include "support/Gate.h"
#include "support/LoopbackServer.h"
#include "support/ScopedConfigFile.h"
#include "support/UpdaterRecord.h"

using korvex::test::Exchange;
using korvex::test::FunctionHandler;
using korvex::test::Gate;
using korvex::test::HttpResponse;
using korvex::test::LoopbackClient;

namespace {

int ThreadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A plain listening socket that keeps a port taken.
class PortTaker {
public:
    explicit PortTaker(int port)
    {
        m_descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        taken = bind(m_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(m_descriptor, 1) == 0;
    }
    ~PortTaker() { close(m_descriptor); }
    bool taken = false;

private:
    int m_descriptor;
};

bool IsPortFree(int port)
{
    return PortTaker(port).taken;
}

// Starts a server from `first` over `range` (while the test holds the ports
// before `expected`) and expects it on `expected` alone. Another process (a
// parallel test run, a client socket's local port) may take `expected` between
// the test's choice and the start: false then, so that the caller tries other
// ports. A server that passes over a free `expected` fails the test.
bool StartsOnlyOn(int first, int range, int expected)
{
    std::vector<int> ports;
    {
        HTTPServer server("Ports");
        server.StartServer(true, first, range);
        ports = server.GetPorts();
        if (ports == std::vector<int> { expected }) {
            EXPECT_TRUE(server.IsRunning());
            return true;
        }
    }
    if (!IsPortFree(expected))
        return false;
    ADD_FAILURE() << "the server passed over the free port " << expected << " and got "
                  << (ports.empty() ? 0 : ports[0]);
    return true;
}

class HTTPServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        server.RegisterRequestHandler(hello, L"hello");
        server.RegisterRequestHandler(latched, L"latched");
        port = korvex::test::StartOnFreePort(server);
        ASSERT_NE(port, 0);
    }

    std::string Get(const std::string& target, const std::string& version = "HTTP/1.1", const std::string& extra = "")
    {
        return "GET " + target + " " + version + "\r\nHost: localhost:" + std::to_string(port) + "\r\n" + extra + "\r\n";
    }

    // Adds `count` requests to "latched", each on a connection of its own that ends
    // after its answer, and waits until they are all held there: as many workers
    // are busy until the gate opens, and each then turns to the queue.
    void HoldLatched(int count, std::vector<std::unique_ptr<LoopbackClient>>& clients)
    {
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<LoopbackClient>(port));
            ASSERT_TRUE(clients.back()->Send(Get("/latched", "HTTP/1.1", "Connection: close\r\n")));
            ASSERT_TRUE(gate.WaitForInside(static_cast<int>(clients.size()), 5000));
        }
    }

    FunctionHandler hello { [](HTTPRequest& request) { request.RespondHttp("hello", 200, "text/plain", ""); } };
    // Requests to "latched" wait in their handler until the gate opens.
    Gate gate;
    FunctionHandler latched { [this](HTTPRequest& request) {
        gate.Enter();
        request.RespondHttp("done", 200, "text/plain", "");
    } };
    HTTPServer server { "Test server" };
    int port = 0;
};

struct KeepAliveCase {
    const char* version;
    const char* connection; // null: no header
    const char* connectionAnswer; // empty: no header
    bool keepAliveAnswer;
    bool kept;
};

TEST_F(HTTPServerTest, KeepAliveTable)
{
    const KeepAliveCase cases[] = {
        { "HTTP/1.0", nullptr, "close", false, false },
        { "HTTP/1.0", "keep-alive", "keep-alive", true, true },
        { "HTTP/1.0", "close", "close", false, false },
        { "HTTP/1.1", "close", "close", false, false },
        { "HTTP/1.1", "Close", "", true, true },
        { "HTTP/1.1", nullptr, "", true, true },
        { "HTTP/1.1", "keep-alive", "", true, true },
    };
    for (const KeepAliveCase& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + (c.connection ? c.connection : "-"));
        LoopbackClient client(port);
        std::string extra = c.connection ? std::string("Connection: ") + c.connection + "\r\n" : "";
        ASSERT_TRUE(client.Send(Get("/hello", c.version, extra)));
        HttpResponse response;
        ASSERT_TRUE(client.ReadResponse(response));
        EXPECT_EQ(response.head.substr(0, 15), std::string(c.version) + " 200 OK");
        EXPECT_EQ(response.Header("Connection"), c.connectionAnswer);
        EXPECT_EQ(response.Header("Keep-Alive"), c.keepAliveAnswer ? "timeout=60" : "");
        EXPECT_EQ(response.Header("Server"), "Korvex HTTP server 1.0");
        EXPECT_EQ(response.body, "hello");
        if (c.kept) {
            ASSERT_TRUE(client.Send(Get("/hello", c.version, extra)));
            ASSERT_TRUE(client.ReadResponse(response));
            EXPECT_EQ(response.body, "hello");
        } else {
            EXPECT_TRUE(client.WaitForClose(3000));
        }
    }
}

TEST_F(HTTPServerTest, HeadOfAPlainResponseInOrder)
{
    HttpResponse response = Exchange(port, Get("/hello"));
    EXPECT_EQ(response.head,
        "HTTP/1.1 200 OK\r\n"
        "Access-Control-Allow-Origin: *\r\n"
        "Content-Type: text/plain\r\n"
        "Keep-Alive: timeout=60\r\n"
        "Server: Korvex HTTP server 1.0\r\n"
        "Content-Length: 5\r\n"
        "Cache-Control: no-cache, no-store");
}

TEST_F(HTTPServerTest, ManyRequestsOnOneConnection)
{
    LoopbackClient client(port);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(client.Send(Get("/hello")));
        HttpResponse response;
        ASSERT_TRUE(client.ReadResponse(response));
        ASSERT_EQ(response.body, "hello");
    }
}

TEST_F(HTTPServerTest, PipelinedRequestsInOnePacketAreAllAnswered)
{
    FunctionHandler echo([](HTTPRequest& request) { request.RespondHttp(request.GetBody(), 200, "text/plain", ""); });
    server.RegisterRequestHandler(echo, L"echo");
    LoopbackClient client(port);
    std::string host = "Host: localhost\r\n";
    ASSERT_TRUE(client.Send("POST /echo HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\none"
        + "POST /echo HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n3\r\ntwo\r\n0\r\n\r\n"
        + "GET /hello HTTP/1.1\r\n" + host + "\r\n"));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.body, "one");
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.body, "two");
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.body, "hello");
}

TEST_F(HTTPServerTest, ThrowingHandlerGets500AndTheConnectionCloses)
{
    FunctionHandler thrower([](HTTPRequest&) { throw KXException(7, "handler broke"); });
    server.RegisterRequestHandler(thrower, L"throw");
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Get("/throw")));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.head.substr(0, 34), "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(response.Header("Connection"), "close");
    EXPECT_EQ(response.body, "");
    EXPECT_TRUE(client.WaitForClose(3000));
    std::wstring console = CKXLogger::GetConsoleText();
    EXPECT_NE(console.find(L"Error - KXException while processing request"), std::wstring::npos);
    EXPECT_NE(console.find(L"handler broke"), std::wstring::npos);
}

TEST_F(HTTPServerTest, StandardExceptionOfAHandlerEndsTheSameWay)
{
    FunctionHandler thrower([](HTTPRequest&) { throw std::runtime_error("plain failure"); });
    server.RegisterRequestHandler(thrower, L"throw");
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Get("/throw")));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(client.WaitForClose(3000));
    EXPECT_NE(CKXLogger::GetConsoleText().find(L"Error - std::exception while processing request plain failure"), std::wstring::npos);
}

TEST_F(HTTPServerTest, FailedRequestsAreLoggedWithinTheBudgetOfErrorLines)
{
    // Clients may make requests fail at will: their lines are bounded, not the requests' answers.
    const std::string failure = "failure within the budget " + std::to_string(port);
    FunctionHandler thrower([&failure](HTTPRequest&) { throw std::runtime_error(failure); });
    server.RegisterRequestHandler(thrower, L"throw");
    const int requests = HTTPServer::ErrorLinesPerMinute + 20;
    for (int i = 0; i < requests; ++i) {
        HttpResponse response = Exchange(port, Get("/throw"));
        ASSERT_EQ(response.status, 500) << i;
    }
    const std::wstring console = CKXLogger::GetConsoleText();
    const std::wstring line = L"Error - std::exception while processing request " + std::wstring(failure.begin(), failure.end());
    int logged = 0;
    for (size_t at = console.find(line); at != std::wstring::npos; at = console.find(line, at + 1))
        ++logged;
    EXPECT_EQ(logged, HTTPServer::ErrorLinesPerMinute);
}

TEST_F(HTTPServerTest, HandlerThatAnswersBeforeThrowingKeepsItsAnswer)
{
    FunctionHandler thrower([](HTTPRequest& request) {
        request.RespondHttp("partial", 202, "text/plain", "");
        throw KXException(0, "after the answer");
    });
    server.RegisterRequestHandler(thrower, L"throw");
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Get("/throw")));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.status, 202);
    EXPECT_EQ(response.body, "partial");
    EXPECT_TRUE(client.WaitForClose(3000));
}

// A client that does not read its refusals must not get a worker to answer the
// requests it sent behind them.
TEST_F(HTTPServerTest, RefusalEndsItsConnectionUnreadBehindIt)
{
    FunctionHandler refuser([](HTTPRequest& request) { request.Refuse(403, "Access forbidden"); });
    server.RegisterRequestHandler(refuser, L"refused");
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Get("/refused") + Get("/hello")));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.status, 403);
    EXPECT_EQ(response.head.substr(0, 29), "HTTP/1.1 403 Access forbidden");
    EXPECT_EQ(response.Header("Connection"), "close");
    EXPECT_FALSE(response.HasHeader("Keep-Alive"));
    EXPECT_TRUE(client.WaitForClose(3000));
    EXPECT_EQ(client.Pending(), "") << "the request behind the refusal was answered";
}

TEST_F(HTTPServerTest, SilentHandlerGets500AndTheConnectionStays)
{
    FunctionHandler silent([](HTTPRequest&) {});
    server.RegisterRequestHandler(silent, L"silent");
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Get("/silent")));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.status, 500);
    EXPECT_FALSE(response.HasHeader("Connection"));
    EXPECT_EQ(response.body, "");
    ASSERT_TRUE(client.Send(Get("/hello")));
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.body, "hello");
}

TEST_F(HTTPServerTest, SixtyFourLatchedHandlersAndAQueuedConnection)
{
    int before = ThreadCount();
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    HoldLatched(64, clients);
    if (HasFatalFailure())
        return;
    clients.push_back(std::make_unique<LoopbackClient>(port));
    ASSERT_TRUE(clients.back()->Send(Get("/latched")));
    // The 65th connection is accepted and waits: no handler runs for it and no
    // worker is made for it.
    HttpResponse response;
    EXPECT_FALSE(clients.back()->ReadResponse(response, 200));
    EXPECT_EQ(gate.Inside(), 64);
    EXPECT_EQ(ThreadCount(), before + 64);
    gate.Open();
    for (auto& client : clients) {
        ASSERT_TRUE(client->ReadResponse(response));
        EXPECT_EQ(response.body, "done");
    }
    EXPECT_EQ(gate.Inside(), 65);
}

TEST_F(HTTPServerTest, ConnectionsArrivingTogetherGetTheirOwnWorkers)
{
    // Kept-alive connections that arrive in one burst must not wait behind each
    // other while the pool has room.
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < 8; ++i)
        clients.push_back(std::make_unique<LoopbackClient>(port));
    for (auto& client : clients)
        ASSERT_TRUE(client->Send(Get("/hello")));
    for (auto& client : clients) {
        HttpResponse response;
        ASSERT_TRUE(client->ReadResponse(response, 3000));
        EXPECT_EQ(response.body, "hello");
    }
}

TEST_F(HTTPServerTest, ConnectionsOneAfterAnotherGoToTheWorkerIdleTheShortestTime)
{
    // Eight workers, made by eight requests held in their handlers at once.
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    HoldLatched(8, clients);
    if (HasFatalFailure())
        return;
    gate.Open();
    HttpResponse response;
    for (auto& client : clients)
        ASSERT_TRUE(client->ReadResponse(response));
    clients.clear();

    // Requests one after another, each on a connection of its own: the worker that
    // served one is the one idle for the shortest time when the next arrives.
    // Woken in turn, all eight would serve them.
    std::mutex mutex;
    std::set<std::thread::id> servedBy;
    FunctionHandler who([&](HTTPRequest& request) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            servedBy.insert(std::this_thread::get_id());
        }
        request.RespondHttp("me", 200, "text/plain", "");
    });
    server.RegisterRequestHandler(who, L"who");
    for (int i = 0; i < 32; ++i) {
        LoopbackClient client(port);
        ASSERT_TRUE(client.Send(Get("/who", "HTTP/1.1", "Connection: close\r\n")));
        ASSERT_TRUE(client.ReadResponse(response));
        ASSERT_EQ(response.status, 200);
        // The worker closes the connection just before it turns idle: the next one
        // comes after the close, not while the answer is still being sent.
        ASSERT_TRUE(client.WaitForClose(korvex::test::kResponseBoundMs));
    }
    // A worker held up between the close and its turn to idle (a busy machine
    // preempts it there) lets another take the next connection, which is then
    // the one idle for the shortest time; woken in turn, or all at once, the
    // eight would share the requests.
    EXPECT_LE(servedBy.size(), 4u);
}

namespace {

// A server of few workers; 0 when it did not start.
int StartWithWorkers(HTTPServer& server, int workers, int keepAliveSeconds = 60)
{
    HTTPServer::Limits limits = server.GetLimits();
    limits.workerLimit = workers;
    limits.keepAliveSeconds = keepAliveSeconds;
    server.SetLimits(limits);
    return korvex::test::StartOnFreePort(server);
}

const std::string IndexRequest = "GET /?format=json HTTP/1.1\r\nHost: localhost\r\n\r\n";

// The route "latched" of a server: its requests wait at the gate until the test
// opens it, then answer "late".
struct LatchedRoute {
    explicit LatchedRoute(HTTPServer& server) { server.RegisterRequestHandler(handler, L"latched"); }
    Gate gate;
    FunctionHandler handler { [this](HTTPRequest& request) {
        gate.Enter();
        request.RespondHttp("late", 200, "text/plain", "");
    } };
};

} // namespace

TEST(HTTPServerIdleTest, IdleConnectionsLendTheirWorkersToWaitingOnes)
{
    HTTPServer server("Busy");
    int port = StartWithWorkers(server, 2);
    ASSERT_NE(port, 0);
    LoopbackClient first(port);
    LoopbackClient second(port);
    HttpResponse response;
    ASSERT_TRUE(first.Send(IndexRequest) && first.ReadResponse(response));
    ASSERT_TRUE(second.Send(IndexRequest) && second.ReadResponse(response));
    // Both workers now wait on kept-alive connections; a third connection is
    // served once one of them lets its worker go, long before the keep-alive time.
    LoopbackClient third(port);
    ASSERT_TRUE(third.Send(IndexRequest));
    ASSERT_TRUE(third.ReadResponse(response, 5000));
    EXPECT_EQ(response.status, 200);
    // The idle connections were kept, not closed: each is served again.
    for (LoopbackClient* client : { &first, &second, &third }) {
        ASSERT_TRUE(client->Send(IndexRequest));
        ASSERT_TRUE(client->ReadResponse(response, 5000));
        EXPECT_EQ(response.status, 200);
    }
}

TEST(HTTPServerIdleTest, BusyConnectionsTakeTurnsWithWaitingOnes)
{
    // Six connections that never pause between requests, and two workers: a
    // worker that kept its connection for good would leave four unserved.
    HTTPServer server("Turns");
    int port = StartWithWorkers(server, 2);
    ASSERT_NE(port, 0);
    constexpr int Connections = 6;
    constexpr int Wanted = 3;
    std::atomic<int> answered[Connections] {};
    std::atomic<int> done { 0 };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<std::thread> clients;
    for (int i = 0; i < Connections; ++i) {
        clients.emplace_back([&, i] {
            LoopbackClient client(port);
            HttpResponse response;
            while (done < Connections && std::chrono::steady_clock::now() < deadline) {
                if (!client.Send(IndexRequest) || !client.ReadResponse(response, 1000) || response.status != 200)
                    return;
                if (++answered[i] == Wanted)
                    ++done;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    for (int i = 0; i < Connections; ++i)
        EXPECT_GE(answered[i], Wanted) << "connection " << i;
}

TEST(HTTPServerIdleTest, PipelinedRequestsOfAConnectionThatTakesTurnsAreAllAnswered)
{
    // The pipelined requests are read in with the first: when the connection lets
    // its worker go after its turn, they must not wait for more bytes that never come.
    HTTPServer server("Pipelined turns");
    FunctionHandler slow([](HTTPRequest& request) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        request.RespondHttp("slow", 200, "text/plain", "");
    });
    server.RegisterRequestHandler(slow, L"slow");
    int port = StartWithWorkers(server, 1);
    ASSERT_NE(port, 0);
    const std::string slowRequest = "GET /slow HTTP/1.1\r\nHost: localhost\r\n\r\n";
    LoopbackClient pipelining(port);
    ASSERT_TRUE(pipelining.Send(slowRequest + slowRequest + slowRequest));
    LoopbackClient waiting(port);
    ASSERT_TRUE(waiting.Send(slowRequest));
    HttpResponse response;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pipelining.ReadResponse(response, 5000)) << "answer " << i;
        EXPECT_EQ(response.body, "slow");
    }
    ASSERT_TRUE(waiting.ReadResponse(response, 5000));
    EXPECT_EQ(response.body, "slow");
}

TEST(HTTPServerIdleTest, ParkedConnectionIsClosedAfterItsKeepAliveTime)
{
    HTTPServer server("Parked");
    int port = StartWithWorkers(server, 1, 1);
    ASSERT_NE(port, 0);
    LoopbackClient parked(port);
    HttpResponse response;
    ASSERT_TRUE(parked.Send(IndexRequest) && parked.ReadResponse(response));
    LoopbackClient other(port);
    ASSERT_TRUE(other.Send(IndexRequest));
    ASSERT_TRUE(other.ReadResponse(response, 5000));
    // The first connection waits without a worker now, and still ends with its
    // keep-alive time.
    EXPECT_TRUE(parked.WaitForClose(3000));
    EXPECT_EQ(parked.Pending(), "");
}

TEST(HTTPServerIdleTest, ParkedConnectionWhoseClientLeftIsClosedWhileEveryWorkerIsBusy)
{
    // A client that goes away while its connection waits parked is let go at once:
    // its end does not wait in the queue for a worker, ahead of the connections
    // that come after it.
    HTTPServer server("Left");
    LatchedRoute latched(server);
    Gate& gate = latched.gate;
    int port = StartWithWorkers(server, 1);
    ASSERT_NE(port, 0);
    auto leaving = std::make_unique<LoopbackClient>(port);
    HttpResponse response;
    ASSERT_TRUE(leaving->Send(IndexRequest) && leaving->ReadResponse(response));
    const int serverEnd = korvex::test::ServerEndOf(leaving->Descriptor());
    ASSERT_GE(serverEnd, 0);
    // The only worker lets the idle connection wait parked for the next one, and
    // stays in its handler.
    LoopbackClient busy(port);
    ASSERT_TRUE(busy.Send("GET /latched HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    ASSERT_TRUE(gate.WaitForInside(1, 5000));
    leaving.reset();
    const bool closed = korvex::test::WaitUntil(
        [serverEnd] { return fcntl(serverEnd, F_GETFD) < 0; }, std::chrono::seconds(3));
    gate.Open();
    EXPECT_TRUE(closed);
    ASSERT_TRUE(busy.ReadResponse(response, 5000));
    EXPECT_EQ(response.body, "late");
}

TEST(HTTPServerIdleTest, IdleKeptAliveConnectionIsClosed)
{
    HTTPServer server("Idle");
    HTTPServer::Limits limits = server.GetLimits();
    limits.keepAliveSeconds = 1;
    server.SetLimits(limits);
    int port = korvex::test::StartOnFreePort(server);
    ASSERT_NE(port, 0);
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send("GET /?format=json HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.Header("Keep-Alive"), "timeout=1");
    EXPECT_TRUE(client.WaitForClose(3000));
    // A connection that never sends anything is closed the same way.
    LoopbackClient silent(port);
    EXPECT_TRUE(silent.WaitForClose(3000));
    EXPECT_EQ(silent.Pending(), "");
}

namespace {

// A server of one worker and few connections; 0 when it did not start.
int StartWithConnectionCap(HTTPServer& server, int workers, int connections)
{
    HTTPServer::Limits limits = server.GetLimits();
    limits.maxConnections = connections;
    server.SetLimits(limits);
    return StartWithWorkers(server, workers);
}

// Opens a connection, has one request answered on it, and lets the worker settle
// before the next connection comes: a worker that sees another connection wait
// right after an answer, past its turn (10 ms, soon over on a loaded machine),
// queues the answered one behind it, and the two would be parked the other way round.
void AnsweredOneAfterAnother(std::vector<std::unique_ptr<LoopbackClient>>& clients, int port,
    const std::string& request, HttpResponse& response)
{
    clients.push_back(std::make_unique<LoopbackClient>(port));
    ASSERT_TRUE(clients.back()->Send(request));
    ASSERT_TRUE(clients.back()->ReadResponse(response, 5000)) << clients.size();
    EXPECT_EQ(response.status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace

TEST(HTTPServerCapTest, AtTheCapTheConnectionParkedLongestGivesWay)
{
    HTTPServer server("Capped");
    int port = StartWithConnectionCap(server, 1, 3);
    ASSERT_NE(port, 0);
    // Connections one after another on the one worker: each new one parks the
    // one served before it, so the first is parked first, then the second.
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    HttpResponse response;
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_FATAL_FAILURE(AnsweredOneAfterAnother(clients, port, IndexRequest, response));
    // The fourth took the place of the first.
    EXPECT_TRUE(clients[0]->WaitForClose(3000));
    EXPECT_EQ(clients[0]->Pending(), "");
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(clients[i]->Send(IndexRequest));
        ASSERT_TRUE(clients[i]->ReadResponse(response, 5000)) << i;
        EXPECT_EQ(response.status, 200);
    }
}

// A client that shows it may use the server (as a token holder does) keeps its
// idle connection while others, parked after it, give way.
TEST(HTTPServerCapTest, AtTheCapConnectionsOfKnownClientsGiveWayLast)
{
    HTTPServer server("Known clients");
    FunctionHandler known([](HTTPRequest& request) {
        request.MarkKnownClient();
        request.RespondHttp("known", 200, "text/plain", "");
    });
    server.RegisterRequestHandler(known, L"known");
    int port = StartWithConnectionCap(server, 1, 3);
    ASSERT_NE(port, 0);
    const std::string requests[] = { "GET /known HTTP/1.1\r\nHost: localhost\r\n\r\n", IndexRequest, IndexRequest,
        IndexRequest, IndexRequest };
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    HttpResponse response;
    for (const std::string& request : requests)
        ASSERT_NO_FATAL_FAILURE(AnsweredOneAfterAnother(clients, port, request, response));
    // The fourth and the fifth took the places of the second and the third.
    for (int gone : { 1, 2 }) {
        EXPECT_TRUE(clients[gone]->WaitForClose(3000)) << gone;
        EXPECT_EQ(clients[gone]->Pending(), "") << gone;
    }
    for (int kept : { 0, 3, 4 }) {
        ASSERT_TRUE(clients[kept]->Send(IndexRequest)) << kept;
        ASSERT_TRUE(clients[kept]->ReadResponse(response, 5000)) << kept;
        EXPECT_EQ(response.status, 200) << kept;
    }
}

// A new connection has shown nothing yet: at the cap, a known client's idle
// connection never gives way to it, however long it waits, and it is closed
// unread.
TEST(HTTPServerCapTest, AtTheCapAKnownClientsConnectionNeverGivesWay)
{
    HTTPServer server("Known clients only");
    FunctionHandler known([](HTTPRequest& request) {
        request.MarkKnownClient();
        request.RespondHttp("known", 200, "text/plain", "");
    });
    server.RegisterRequestHandler(known, L"known");
    int port = StartWithConnectionCap(server, 1, 2);
    ASSERT_NE(port, 0);
    const std::string knownRequest = "GET /known HTTP/1.1\r\nHost: localhost\r\n\r\n";
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    HttpResponse response;
    for (int i = 0; i < 2; ++i)
        ASSERT_NO_FATAL_FAILURE(AnsweredOneAfterAnother(clients, port, knownRequest, response));
    LoopbackClient newcomer(port);
    EXPECT_TRUE(newcomer.WaitForClose(5000));
    EXPECT_EQ(newcomer.Pending(), "");
    for (int kept : { 0, 1 }) {
        ASSERT_TRUE(clients[kept]->Send(IndexRequest)) << kept;
        ASSERT_TRUE(clients[kept]->ReadResponse(response, 5000)) << kept;
        EXPECT_EQ(response.status, 200) << kept;
    }
}

TEST(HTTPServerCapTest, AtTheCapWithEveryConnectionBusyANewOneIsClosedUnread)
{
    HTTPServer server("Busy cap");
    LatchedRoute latched(server);
    Gate& gate = latched.gate;
    int port = StartWithConnectionCap(server, 2, 2);
    ASSERT_NE(port, 0);
    auto busy = std::make_unique<LoopbackClient>(port);
    LoopbackClient otherBusy(port);
    for (LoopbackClient* client : { busy.get(), &otherBusy })
        ASSERT_TRUE(client->Send("GET /latched HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    ASSERT_TRUE(gate.WaitForInside(2, 5000));
    LoopbackClient refused(port);
    EXPECT_TRUE(refused.WaitForClose(3000));
    EXPECT_EQ(refused.Pending(), "");
    gate.Open();
    HttpResponse response;
    for (LoopbackClient* client : { busy.get(), &otherBusy }) {
        ASSERT_TRUE(client->ReadResponse(response, 5000));
        EXPECT_EQ(response.body, "late");
    }
    // A connection that ends makes room again.
    busy.reset();
    const bool served = korvex::test::WaitUntil([port] {
        LoopbackClient later(port);
        HttpResponse answer;
        return later.Send(IndexRequest) && later.ReadResponse(answer, 1000) && answer.status == 200;
    }, std::chrono::seconds(5));
    EXPECT_TRUE(served);
}

TEST_F(HTTPServerTest, StopDuringAHandlerAndStartAgain)
{
    std::atomic<bool> answered { true };
    FunctionHandler late([&](HTTPRequest& request) {
        gate.Enter();
        try {
            request.RespondHttp("late", 200, "text/plain", "");
        } catch (const MTUtils::StopException&) {
            // The stop closed the connection: the answer is the stop's loss, no error.
            answered = false;
        }
    });
    server.RegisterRequestHandler(late, L"late");
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Get("/late")));
    ASSERT_TRUE(gate.WaitForInside(1, 5000));
    std::atomic<bool> stopped { false };
    std::thread stopper([&] {
        server.StopServer();
        stopped = true;
    });
    // The connection is closed at once; StopServer waits for the handler.
    EXPECT_TRUE(client.WaitForClose(3000));
    EXPECT_FALSE(stopped);
    gate.Open();
    stopper.join();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(server.IsRunning());
    EXPECT_TRUE(server.GetPorts().empty());

    int again = korvex::test::StartOnFreePort(server);
    ASSERT_NE(again, 0);
    EXPECT_TRUE(server.IsRunning());
    EXPECT_EQ(Exchange(again, Get("/hello")).body, "hello");
}

TEST(HTTPServerPortTest, TakenPortsAreSkipped)
{
    // From 24000 on, the first base whose first two ports this test can take.
    for (int base = 24000; base + 2 < 24100; base += 3) {
        PortTaker first(base);
        PortTaker second(base + 1);
        if (first.taken && second.taken && StartsOnlyOn(base, 100, base + 2))
            return;
    }
    FAIL() << "no free ports from 24000 to 24099";
}

TEST(HTTPServerPortTest, RangesCountUpDownOrNotAtAll)
{
    for (int base = 31000 + getpid() % 20000; base < 65000; base += 7) {
        PortTaker top(base);
        PortTaker next(base - 1);
        if (!top.taken || !next.taken || !StartsOnlyOn(base, -3, base - 2))
            continue;
        {
            HTTPServer server("Alone");
            server.StartServer(true, base, 0);
            EXPECT_TRUE(server.GetPorts().empty());
            EXPECT_FALSE(server.IsRunning());
        }
        {
            HTTPServer server("All taken");
            server.StartServer(true, base - 1, 2);
            EXPECT_TRUE(server.GetPorts().empty());
            EXPECT_FALSE(server.IsRunning());
        }
        return;
    }
    FAIL() << "no three free ports in a row";
}

TEST(HTTPServerPortTest, TwoStartsServeTheSameRoutes)
{
    HTTPServer server("Two");
    FunctionHandler hello([](HTTPRequest& request) { request.RespondHttp("hi", 200, "text/plain", ""); });
    server.RegisterRequestHandler(hello, L"hello");
    int base = 40000 + getpid() % 20000;
    server.StartServer(true, base, 50);
    server.StartServer(true, base + 100, 50);
    std::vector<int> ports = server.GetPorts();
    ASSERT_EQ(ports.size(), 2u);
    for (int port : ports)
        EXPECT_EQ(Exchange(port, "GET /hello HTTP/1.1\r\nHost: localhost\r\n\r\n").body, "hi");
}

TEST(HTTPServerPortTest, HeldPortLockFailsTheStartAfterItsTimeOut)
{
    Platform::NamedMutex lock(HTTPServer::PortLockName);
    ASSERT_TRUE(lock.Lock(5000));
    HTTPServer server("Locked out");
    HTTPServer::Limits limits = server.GetLimits();
    limits.portLockTimeoutMs = 100;
    server.SetLimits(limits);
    server.StartServer(true, 45000 + getpid() % 10000, 100);
    EXPECT_TRUE(server.GetPorts().empty());
    EXPECT_FALSE(server.IsRunning());
    lock.Unlock();
    // Servers of other tests may hold the lock for a moment now.
    limits.portLockTimeoutMs = 10000;
    server.SetLimits(limits);
    server.StartServer(true, 45000 + getpid() % 10000, 100);
    EXPECT_EQ(server.GetPorts().size(), 1u);
}

TEST(HTTPServerLifetimeTest, StopRightAfterStart)
{
    HTTPServer server("Quick");
    for (int i = 0; i < 5; ++i) {
        server.StartServer(true, 38000 + getpid() % 20000, 200);
        server.StopServer();
        EXPECT_FALSE(server.IsRunning());
    }
    int port = korvex::test::StartOnFreePort(server);
    EXPECT_NE(port, 0);
    EXPECT_EQ(Exchange(port, "GET /?format=json HTTP/1.1\r\nHost: localhost\r\n\r\n").status, 200);
}

TEST(HTTPServerLifetimeTest, DestroyingARunningServerWithOpenConnections)
{
    auto server = std::make_unique<HTTPServer>("Short lived");
    int port = korvex::test::StartOnFreePort(*server);
    ASSERT_NE(port, 0);
    LoopbackClient idle(port);
    LoopbackClient served(port);
    ASSERT_TRUE(served.Send("GET /?format=json HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    HttpResponse response;
    ASSERT_TRUE(served.ReadResponse(response));
    server.reset();
    EXPECT_TRUE(idle.WaitForClose(3000));
    EXPECT_TRUE(served.WaitForClose(3000));
}

TEST_F(HTTPServerTest, AcceptedConnectionsSendWithoutDelay)
{
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Get("/hello")));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    int serverEnd = korvex::test::ServerEndOf(client.Descriptor());
    ASSERT_GE(serverEnd, 0);
    int noDelay = 0;
    socklen_t length = sizeof(noDelay);
    ASSERT_EQ(getsockopt(serverEnd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_EQ(noDelay, 1);
}

TEST(HTTPServerSettingsTest, BodyLimitAndEveryAddressComeFromTheSettings)
{
    korvex::test::ScopedConfigFile config("http_max_body_mb=1\nhttp_listen_all=1");
    HTTPServer server("Settings");
    EXPECT_EQ(server.GetLimits().maxBodyBytes, 1024 * 1024);
    FunctionHandler echo([](HTTPRequest& request) { request.RespondHttp(request.GetBody(), 200, "text/plain", ""); });
    server.RegisterRequestHandler(echo, L"echo");
    int base = 36000 + getpid() % 20000;
    server.StartServer(false, base, 200);
    std::vector<int> ports = server.GetPorts();
    ASSERT_EQ(ports.size(), 1u);
    // Listening on every address, the server does not insist on a local host name.
    EXPECT_EQ(Exchange(ports[0], "POST /echo HTTP/1.1\r\nHost: korvex.example\r\nContent-Length: 2\r\n\r\nok").body, "ok");
    EXPECT_EQ(Exchange(ports[0], "POST /echo HTTP/1.1\r\nHost: korvex.example\r\nContent-Length: 1048577\r\n\r\n").status, 413);
}

TEST(HTTPServerSettingsTest, WithoutTheSettingEveryAddressMeansLoopback)
{
    HTTPServer server("Default");
    FunctionHandler hello([](HTTPRequest& request) { request.Respond(204); });
    server.RegisterRequestHandler(hello, L"hello");
    int base = 37000 + getpid() % 20000;
    server.StartServer(false, base, 200);
    std::vector<int> ports = server.GetPorts();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(Exchange(ports[0], "GET /hello HTTP/1.1\r\nHost: korvex.example\r\n\r\n").status, 403);
    EXPECT_EQ(Exchange(ports[0], "GET /hello HTTP/1.1\r\nHost: localhost\r\n\r\n").status, 204);
}

} // namespace
