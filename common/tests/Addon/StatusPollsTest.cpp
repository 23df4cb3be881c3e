// The status long polls ("event" and GET with listen) on the server's worker
// threads, with the wait budget scaled down: what wakes them, what they answer,
// and that a leaving client, stopping and destroying the handler end them.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "Addon/AddonWaits.h"
#include "Addon/StatusHandlerBase.h"
#include "support/AddonRouteFixture.h"

namespace korvex::test {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// 30 s become 600 ms.
constexpr int kBudgetDivisor = 50;
constexpr int kBudgetMs = 30000 / kBudgetDivisor;
// A poll of the unscaled 30 s budget that ends within this ended early, however
// loaded the machine is.
constexpr long long kWellWithinTheBudgetMs = 10000;

// Polls that must be woken get the whole 30 s budget while it lives: on a loaded
// machine the change that wakes them can come later than the scaled budget.
struct WholeBudget {
    WholeBudget() { AddonWaits::ScaleForTests(1); }
    ~WholeBudget() { AddonWaits::ScaleForTests(kBudgetDivisor); }
    WholeBudget(const WholeBudget&) = delete;
    WholeBudget& operator=(const WholeBudget&) = delete;
};

class StatusPollsTest : public ::testing::Test, public AddonRouteFixture {
protected:
    StatusPollsTest() : AddonRouteFixture(false)
    {
        AddonWaits::ScaleForTests(kBudgetDivisor);
        StartAddon();
        addon.RegisterRequestHandler(Status(), L"selection");
        StartServer();
    }

    ~StatusPollsTest() override { AddonWaits::ScaleForTests(1); }

    StatusHandlerBase& Status() { return *addon.GetStatusHandler(); }

    // A request on its own thread; the handlers run on the server's workers.
    std::future<HttpResponse> Start(const std::string& method, const std::string& target,
        const std::string& body = "")
    {
        const std::string request = RequestText(method, target, body);
        return std::async(std::launch::async, [this, request]() { return Exchange(port, request, 20000); });
    }

    // Waits until the handler serves the number of requests.
    bool WaitForActive(int count)
    {
        return WaitUntil([&]() { return Status().GetActiveRequests() == count; });
    }
};

TEST_F(StatusPollsTest, ListenReturnsAtOnceForAMemberNeverComputedThenWaitsForItsChange)
{
    // Answered at once: a listen that waited, with nothing changing, would end
    // with the budget's 204 (judged by the answer, not by a clock that a loaded
    // machine stretches).
    HttpResponse first = Start("GET", "selection?listen=1").get();
    EXPECT_EQ(first.status, 200);

    // The base caches no selection: use "config", which only a request computes
    // ("addon" is read at start-up). The first listen computes it at once, the
    // next one waits for its change.
    const HttpResponse config = Start("GET", "config?listen=1").get();
    EXPECT_EQ(config.status, 200);
    EXPECT_TRUE(JsonOf(config).isObject()) << config.body;
    ASSERT_TRUE(WaitForActive(0));
    {
        const WholeBudget wholeBudget;
        std::future<HttpResponse> second = Start("GET", "config?listen=1");
        ASSERT_TRUE(WaitForActive(1));
        EXPECT_EQ(Start("POST", "config", "{}").get().status, 200);
        const HttpResponse woken = second.get();
        EXPECT_EQ(woken.status, 200);
        EXPECT_EQ(JsonOf(woken), JsonOf(config));
    }

    // Nothing changes: the budget ends it.
    const Clock::time_point waited = Clock::now();
    const HttpResponse timedOut = Start("GET", "config?listen=1").get();
    EXPECT_EQ(timedOut.status, 204);
    EXPECT_EQ(Reason(timedOut), "Listen timed out");
    EXPECT_GE(MsSince(waited), kBudgetMs - 50);
}

TEST_F(StatusPollsTest, EventBodiesSayWhatToWaitFor)
{
    addon.SelectionChanged(nullptr);
    addon.SelectionChanged(nullptr); // selection: 2
    struct Case {
        const char* body;
        // Fired while the poll waits; null when the poll must answer at once.
        void (*fire)(AddonBase&);
        const char* expected;
    };
    const auto selection = [](AddonBase& a) { a.SelectionChanged(nullptr); };
    const auto project = [](AddonBase& a) { a.ProjectSettingsChanged(false); };
    const Case cases[] = {
        {R"({"selection": 3})", nullptr, R"({"selection":2})"},
        {R"({"selection": 0})", selection, R"({"selection":3})"},
        {R"({"selection": "x"})", selection, R"({"selection":4})"},
        {R"({"selection": 4.5})", selection, R"({"selection":5})"},
        {R"({"properties": 0, "selection": 5})", project, R"({"properties":1})"},
        {R"({"never": 0, "selection": 5})", selection, R"({"selection":6})"},
    };
    for (const Case& c : cases) {
        const WholeBudget wholeBudget;
        std::future<HttpResponse> poll = Start("POST", "event", c.body);
        if (c.fire != nullptr) {
            ASSERT_TRUE(WaitForActive(1)) << c.body;
            // The poll must still wait: nothing it watches changed yet.
            EXPECT_EQ(poll.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << c.body;
            c.fire(addon);
        }
        const HttpResponse response = poll.get();
        EXPECT_EQ(response.status, 200) << c.body;
        EXPECT_EQ(JsonOf(response), JsonOf(c.expected)) << c.body << " " << response.body;
        ASSERT_TRUE(WaitForActive(0));
    }

    for (const char* body : {"", "{x", "[1]"}) {
        const HttpResponse response = Start("POST", "event", body).get();
        EXPECT_EQ(response.status, 400) << body;
        EXPECT_EQ(Reason(response), "Invalid event data sent. Data must be valid JSON");
    }
    const HttpResponse timedOut = Start("POST", "event", R"({"selection": 0})").get();
    EXPECT_EQ(timedOut.status, 204);
    EXPECT_EQ(Reason(timedOut), "Listen timed out");
}

TEST_F(StatusPollsTest, AClientThatLeavesEndsItsPollWithinASlice)
{
    AddonWaits::ScaleForTests(1);
    auto client = std::make_unique<LoopbackClient>(port);
    ASSERT_TRUE(client->Send(RequestText("POST", "event", R"({"selection": 0})")));
    ASSERT_TRUE(WaitForActive(1));
    const Clock::time_point left = Clock::now();
    client.reset();
    ASSERT_TRUE(WaitForActive(0));
    EXPECT_LT(MsSince(left), kWellWithinTheBudgetMs);
}

TEST_F(StatusPollsTest, StoppingEndsEveryPollAtOnce)
{
    AddonWaits::ScaleForTests(1);
    Start("GET", "addon").get();
    std::future<HttpResponse> listen = Start("GET", "addon?listen=1");
    std::future<HttpResponse> event = Start("POST", "event", R"({"selection": 0})");
    ASSERT_TRUE(WaitForActive(2));
    const Clock::time_point stopped = Clock::now();
    addon.StopConcurrentServices();
    for (std::future<HttpResponse>* poll : {&listen, &event}) {
        const HttpResponse response = poll->get();
        EXPECT_EQ(response.status, 204);
        EXPECT_EQ(Reason(response), "Listen timed out");
    }
    EXPECT_LT(MsSince(stopped), kWellWithinTheBudgetMs);
    // Later polls end at once too.
    EXPECT_EQ(Start("POST", "event", R"({"selection": 0})").get().status, 204);
}

// The add-on makes no status handler here: the test owns one and destroys it
// while its polls wait.
class StatusHandlerLifetimeTest : public ::testing::Test, public AddonRouteFixture {
protected:
    StatusHandlerLifetimeTest() : AddonRouteFixture(false)
    {
        addon.LeaveOutStatusHandler();
        StartAddon();
        StartServer();
        handler = std::make_unique<StatusHandlerBase>(&addon);
    }

    std::unique_ptr<StatusHandlerBase> handler;
};

TEST_F(StatusHandlerLifetimeTest, DestroyingTheHandlerEndsItsPollsFirst)
{
    const std::string listen = RequestText("GET", "addon?listen=1");
    const std::string event = RequestText("POST", "event", R"({"addon": 0})");
    ASSERT_EQ(Exchange(port, RequestText("GET", "addon")).status, 200);
    handler->SelectionChanged();
    std::vector<std::future<HttpResponse>> polls;
    for (const std::string* request : {&listen, &event, &event})
        polls.push_back(std::async(std::launch::async, [this, request]() { return Exchange(port, *request, 20000); }));
    ASSERT_TRUE(WaitUntil([&]() { return handler->GetActiveRequests() == 3; }));

    const Clock::time_point destroyed = Clock::now();
    handler.reset();
    EXPECT_LT(MsSince(destroyed), kWellWithinTheBudgetMs);
    for (std::future<HttpResponse>& poll : polls)
        EXPECT_EQ(poll.get().status, 204);
    // The routes went with it.
    EXPECT_EQ(Exchange(port, RequestText("GET", "addon")).status, 404);
}

} // namespace
} // namespace korvex::test
