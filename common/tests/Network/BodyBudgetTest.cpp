// The room that request bodies share: reservations granted whole and in order of
// arrival, a wait that the stop ends, and, through a real server on a loopback
// port, what a request reserves, what it is refused, and when it lets go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MTUtils/StopException.h"
#include "MTUtils/StopRequest.h"
#include "Network/BodyBudget.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "support/LoopbackServer.h"
#include "support/UpdaterRecord.h"

using korvex::test::FunctionHandler;
using korvex::test::HttpResponse;
using korvex::test::LoopbackClient;
using korvex::test::WaitUntil;

namespace {

using BudgetClock = std::chrono::steady_clock;

// How long a test lets something that must not happen have to happen.
constexpr int BudgetQuietMs = 300;

// One reservation asked for on a thread of its own (with its own stop request)
// and held until the test lets go of it.
class BudgetAsker {
public:
    BudgetAsker(BodyBudget& budget, long long bytes)
        : m_thread([this, &budget, bytes] {
            const MTUtils::StopRequest::Scope scope(&m_stop);
            try {
                BodyBudget::Reservation room = budget.Reserve(bytes);
                Mark(Granted);
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_letGo; });
            } catch (const MTUtils::StopException&) {
                Mark(Stopped);
            }
        })
    {
    }
    ~BudgetAsker()
    {
        LetGo();
        m_stop.Raise();
        m_thread.join();
    }

    // 0 while waiting; then Granted or Stopped.
    int Outcome() const { return m_outcome.load(); }
    void LetGo()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }
    void Stop() { m_stop.Raise(); }

    static constexpr int Granted = 1;
    static constexpr int Stopped = -1;

private:
    void Mark(int outcome) { m_outcome.store(outcome); }

    MTUtils::StopRequest m_stop;
    std::atomic<int> m_outcome { 0 };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_letGo = false;
    std::thread m_thread;
};

TEST(BodyBudgetTest, GrantsRoomInOrderOfArrival)
{
    BodyBudget budget(100);
    BodyBudget::Reservation held = budget.Reserve(60);
    BudgetAsker large(budget, 50);
    ASSERT_TRUE(WaitUntil([&] { return budget.GetWaiting() == 1; }));
    // Room for the small one is there, but the large one came first: a stream of
    // small bodies never starves a large one.
    BudgetAsker small(budget, 10);
    ASSERT_TRUE(WaitUntil([&] { return budget.GetWaiting() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(BudgetQuietMs));
    EXPECT_EQ(small.Outcome(), 0);
    EXPECT_EQ(budget.GetReserved(), 60);

    held = BodyBudget::Reservation();
    ASSERT_TRUE(WaitUntil([&] { return small.Outcome() != 0 && large.Outcome() != 0; }));
    EXPECT_EQ(large.Outcome(), BudgetAsker::Granted);
    EXPECT_EQ(small.Outcome(), BudgetAsker::Granted);
    EXPECT_EQ(budget.GetReserved(), 60);
    EXPECT_EQ(budget.GetWaiting(), 0u);
}

TEST(BodyBudgetTest, TheStopEndsAWaitAndTheLineMovesOn)
{
    BodyBudget budget(100);
    BodyBudget::Reservation held = budget.Reserve(90);
    BudgetAsker stopped(budget, 50);
    ASSERT_TRUE(WaitUntil([&] { return budget.GetWaiting() == 1; }));
    BudgetAsker behind(budget, 10);
    ASSERT_TRUE(WaitUntil([&] { return budget.GetWaiting() == 2; }));

    const BudgetClock::time_point raised = BudgetClock::now();
    stopped.Stop();
    ASSERT_TRUE(WaitUntil([&] { return stopped.Outcome() != 0; }));
    EXPECT_LT(BudgetClock::now() - raised, std::chrono::seconds(2));
    EXPECT_EQ(stopped.Outcome(), BudgetAsker::Stopped);
    // The one behind it fits beside the room held and no longer waits for it.
    ASSERT_TRUE(WaitUntil([&] { return behind.Outcome() != 0; }));
    EXPECT_EQ(behind.Outcome(), BudgetAsker::Granted);
    EXPECT_EQ(budget.GetReserved(), 100);
}

TEST(BodyBudgetTest, RoomIsHeldUntilItsReservationGoes)
{
    BodyBudget budget(100);
    EXPECT_THROW(budget.Reserve(101), std::invalid_argument);
    EXPECT_THROW(budget.Reserve(-1), std::invalid_argument);
    {
        BodyBudget::Reservation first = budget.Reserve(30);
        BodyBudget::Reservation moved(std::move(first));
        EXPECT_EQ(budget.GetReserved(), 30);
        moved = budget.Reserve(70);
        EXPECT_EQ(budget.GetReserved(), 70);
        EXPECT_EQ(moved.Bytes(), 70);
    }
    EXPECT_EQ(budget.GetReserved(), 0);
    EXPECT_EQ(budget.Reserve(100).Bytes(), 100);
    EXPECT_EQ(budget.GetReserved(), 0);
}

// A server whose bodies share a small budget of their own.
class BodyBudgetServerTest : public testing::Test {
protected:
    static constexpr long long Capacity = 100000;
    static constexpr long long Cap = 80000;
    static constexpr int ArrivalBoundMs = 1000;

    void SetUp() override
    {
        HTTPServer::Limits limits = server.GetLimits();
        limits.bodyBudget = &budget;
        limits.maxBodyBytes = Cap;
        limits.requestTimeoutMs = ArrivalBoundMs;
        server.SetLimits(limits);
        server.RegisterRequestHandler(reserved, L"reserved");
        server.RegisterRequestHandler(failing, L"failing");
        port = korvex::test::StartOnFreePort(server);
        ASSERT_NE(port, 0);
    }

    std::string Post(const std::string& route, size_t length, const std::string& extra = "")
    {
        return "POST /" + route + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(length) + "\r\n"
            + extra + "\r\n" + std::string(length, 'b');
    }

    BodyBudget budget { Capacity };
    HTTPServer server { "Body budget" };
    // Answers what the budget held while the request was handled, and the body's size.
    FunctionHandler reserved { [this](HTTPRequest& request) {
        const size_t size = request.GetBody().size();
        request.RespondHttp(std::to_string(budget.GetReserved()) + " " + std::to_string(size), 200, "text/plain", "");
    } };
    FunctionHandler failing { [](HTTPRequest& request) {
        request.GetBody();
        throw std::runtime_error("the handler fails");
    } };
    int port = 0;
};

TEST_F(BodyBudgetServerTest, ABodyReservesItsLengthAChunkedBodyTheCap)
{
    struct Case {
        const char* name;
        std::string request;
        std::string answer;
    };
    const std::vector<Case> cases {
        {"known length", Post("reserved", 5), "5 5"},
        {"chunked, size unknown", "POST /reserved HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
                                  "5\r\nhello\r\n0\r\n\r\n", std::to_string(Cap) + " 5"},
        {"no body", "GET /reserved HTTP/1.1\r\nHost: localhost\r\n\r\n", "0 0"},
    };
    for (const Case& c : cases) {
        // The last request lets go of its room once its answer has left.
        ASSERT_TRUE(WaitUntil([&] { return budget.GetReserved() == 0; })) << c.name;
        HttpResponse response = korvex::test::Exchange(port, c.request);
        EXPECT_EQ(response.status, 200) << c.name;
        EXPECT_EQ(response.body, c.answer) << c.name;
    }
}

TEST_F(BodyBudgetServerTest, ABodyLargerThanTheBudgetIsRefused)
{
    HTTPServer::Limits limits = server.GetLimits();
    limits.maxBodyBytes = 256LL * 1024 * 1024;
    server.SetLimits(limits);
    // Only the length is sent: the refusal comes before any of the body.
    EXPECT_EQ(korvex::test::Exchange(port, "POST /reserved HTTP/1.1\r\nHost: localhost\r\nContent-Length: "
                                               + std::to_string(Capacity + 1) + "\r\n\r\n").status, 413);
    EXPECT_EQ(korvex::test::Exchange(port, Post("reserved", Capacity)).body, std::to_string(Capacity) + " "
                                                                                 + std::to_string(Capacity));
}

TEST_F(BodyBudgetServerTest, ABodyWaitsForRoomBeyondTheArrivalBound)
{
    BodyBudget::Reservation held = budget.Reserve(Capacity - 10);
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Post("reserved", 60000)));
    ASSERT_TRUE(WaitUntil([&] { return budget.GetWaiting() == 1; }));
    HttpResponse response;
    // Twice the arrival bound: the wait for room is not the client's delay.
    EXPECT_FALSE(client.ReadResponse(response, 2 * ArrivalBoundMs));
    held = BodyBudget::Reservation();
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "60000 60000");
}

TEST_F(BodyBudgetServerTest, TheServersStopEndsAWaitForRoom)
{
    BodyBudget::Reservation held = budget.Reserve(Capacity);
    LoopbackClient client(port);
    ASSERT_TRUE(client.Send(Post("reserved", 10)));
    ASSERT_TRUE(WaitUntil([&] { return budget.GetWaiting() == 1; }));
    const BudgetClock::time_point stopping = BudgetClock::now();
    server.StopServer();
    EXPECT_LT(BudgetClock::now() - stopping, std::chrono::seconds(5));
    EXPECT_EQ(budget.GetWaiting(), 0u);
    EXPECT_EQ(budget.GetReserved(), Capacity);
}

TEST_F(BodyBudgetServerTest, RoomIsFreedOnEveryPath)
{
    struct Case {
        const char* name;
        std::string request;
        // 0: the client leaves without waiting for an answer.
        int status;
        const char* body;
    };
    const std::string part = Post("reserved", 50000).substr(0, 20000);
    const std::vector<Case> cases {
        {"answered", Post("reserved", 50000), 200, "50000 50000"},
        {"the handler failed", Post("failing", 50000), 500, ""},
        {"the client left in the middle of the body", part, 0, ""},
        {"the rest of the body never came", part, 408, ""},
    };
    for (const Case& c : cases) {
        {
            LoopbackClient client(port);
            ASSERT_TRUE(client.Send(c.request)) << c.name;
            // A body still arriving holds its room.
            if (c.request == part) {
                EXPECT_TRUE(WaitUntil([&] { return budget.GetReserved() == 50000; })) << c.name;
            }
            if (c.status != 0) {
                HttpResponse response;
                EXPECT_TRUE(client.ReadResponse(response)) << c.name;
                EXPECT_EQ(response.status, c.status) << c.name;
                EXPECT_EQ(response.body, c.body) << c.name;
            }
        }
        EXPECT_TRUE(WaitUntil([&] { return budget.GetReserved() == 0; })) << c.name;
    }
}

} // namespace
