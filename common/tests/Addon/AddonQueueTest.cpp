// The main-thread queue of the add-on object, driven as the host drives it: the
// test's thread is the main thread and pumps the HostLoop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>

#include "Addon/AddonBase.h"
#include "Addon/UndoableOperation.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"
#include "Network/HTTPRequest.h"
#include "Network/KXSocketException.h"
#include "Network/Socket.h"
#include "Platform/HostLoop.h"
#include "Platform/ProcessStop.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/ConsoleLog.h"
#include "support/FullDisk.h"
#include "support/HostLoopPump.h"
#include "support/LoopbackServer.h"
#include "support/ScopedMainThread.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

class AddonQueueTest : public ::testing::Test {
protected:
    AddonQueueTest()
    {
        Platform::HostLoop::Drain();
        addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    }

    std::vector<std::wstring> AlertTexts()
    {
        std::vector<std::wstring> texts;
        for (const Platform::MessageBoxRequest& message : ui->Messages())
            texts.push_back(message.text);
        return texts;
    }

    // Waits (without pumping) until the loop holds the count of notifications.
    static bool WaitForPending(std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPumpBound;
        while (Platform::HostLoop::PendingCount() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    ScopedMainThread mainThread;
    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scopedUi{ui};
    TestAddon addon;
};

TEST_F(AddonQueueTest, ConcurrentSendersAreServedInOrderWithTheirOwnResults)
{
    constexpr int senders = 8;
    std::vector<int> order;
    std::vector<std::future<int>> results;
    for (int i = 0; i < senders; ++i) {
        results.push_back(std::async(std::launch::async, [&, i]() {
            return addon.SendCall([&order, i]() {
                order.push_back(i);
                return 100 + i;
            });
        }));
        // The next sender starts once this one is queued, so the order is known.
        ASSERT_TRUE(WaitForPending(i + 1));
    }
    ASSERT_TRUE(PumpUntil([&]() { return order.size() == senders; }));
    for (int i = 0; i < senders; ++i)
        EXPECT_EQ(results[i].get(), 100 + i);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(AddonQueueTest, ThrowingHandlersAnswerMinusTenWithOneAlert)
{
    struct Case {
        const char* name;
        std::function<int()> handler;
        std::wstring alert;
    };
    const Case cases[] = {
        {"KXException", []() -> int { throw KXException(0, "broken step"); },
            L"Error in HandleMessageQueue - request 22 exc:"},
        {"std::exception", []() -> int { throw std::runtime_error("bad state"); },
            L"Error in HandleMessageQueue - exc: bad state"},
        {"anything else", []() -> int { throw 42; }, L"Error in HandleMessageQueue - exc (...) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->Clear();
        EXPECT_EQ(PumpWhile([&]() { return addon.SendCall(c.handler); }), AddonBase::ResultHandlerThrew);
        const std::vector<std::wstring> alerts = AlertTexts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].rfind(c.alert, 0), 0u) << CUtils::WstringToStringUTF8(alerts[0]);
    }
}

// The failure of a real socket's call, for a handler to throw again.
std::exception_ptr FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    ADD_FAILURE() << "the call did not fail";
    return std::make_exception_ptr(std::runtime_error("the call did not fail"));
}

// A send on a connection that this side opened to a server that reads nothing:
// it ends after its time-out with the code of a client that stopped reading.
std::exception_ptr OutgoingSendTimeOut()
{
    Network::Socket server;
    server.CreateServer(0, true);
    auto accepting = std::async(std::launch::async, [&server]() { return std::unique_ptr<Network::Socket>(server.Accept()); });
    Network::Socket client;
    client.SetTimeout(200);
    client.Connect("127.0.0.1", server.GetLocalAddress().GetPort());
    const std::unique_ptr<Network::Socket> accepted = accepting.get();
    const std::vector<char> chunk(1 << 20, 'z');
    return FailureOf([&]() {
        for (int i = 0; i < 512; ++i)
            client.Send(chunk.data(), chunk.size());
    });
}

// A wait for the answer on a connection this side opened, which the thread's
// stop request ends.
std::exception_ptr OutgoingEndedByStop()
{
    Network::Socket server;
    server.CreateServer(0, true);
    MTUtils::StopRequest stop;
    const MTUtils::StopRequest::Scope scope(&stop);
    Network::Socket client;
    client.Connect("127.0.0.1", server.GetLocalAddress().GetPort());
    stop.Raise();
    char answer[16];
    return FailureOf([&]() { client.Receive(answer, sizeof(answer), 10000); });
}

// A web API client that went away, or stopped reading, while the main thread
// answered it is no error for the user, nor is an outgoing exchange that the
// stop ended; every other failure still shows one, a failure of a connection to
// another server too, whatever its code.
TEST_F(AddonQueueTest, AClientGoneWhileItsRequestIsAnsweredShowsNoAlert)
{
    struct Case {
        const char* name;
        std::function<std::exception_ptr()> failure;
        bool request;
        std::size_t alerts;
    };
    const auto thrown = [](int code) {
        return [code]() { return std::make_exception_ptr(Network::KXSocketException(code, "Send failed")); };
    };
    const Case cases[] = {
        {"a request whose client reset its connection", thrown(MBEDTLS_ERR_NET_CONN_RESET), true, 0},
        {"a request whose client stopped reading", thrown(MBEDTLS_ERR_SSL_TIMEOUT), true, 0},
        {"a request on a connection this side closed", thrown(0), true, 1},
        {"another message whose peer reset its connection", thrown(MBEDTLS_ERR_NET_CONN_RESET), false, 1},
        {"a request whose handler's server read nothing", OutgoingSendTimeOut, true, 1},
        {"a request whose handler's exchange the stop ended", OutgoingEndedByStop, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->Clear();
        const std::exception_ptr failure = c.failure();
        const auto fail = [&failure]() { std::rethrow_exception(failure); };
        if (c.request) {
            FunctionHandler handler([&fail](HTTPRequest&) { fail(); });
            Network::Socket socket;
            HTTPRequest request(socket, 1000);
            EXPECT_TRUE(PumpWhile([&]() { return addon.HandleRequestInMainThread(handler, request, false); }));
        } else {
            EXPECT_EQ(PumpWhile([&]() { return addon.SendCall([&fail]() -> int { fail(); return 0; }); }),
                AddonBase::ResultHandlerThrew);
        }
        EXPECT_EQ(AlertTexts().size(), c.alerts);
    }
}

// The process's stop, begun for the scope and forgotten after it.
struct ProcessStopping {
    ProcessStopping() { Platform::ProcessStop::Begin(); }
    ~ProcessStopping() { Platform::ProcessStop::Reset(); }
    ProcessStopping(const ProcessStopping&) = delete;
    ProcessStopping& operator=(const ProcessStopping&) = delete;
};

// A connection to a server opened on the main thread while the process stops:
// the stop ends it.
void ConnectWhileStopping()
{
    Network::Socket server;
    server.CreateServer(0, true);
    Network::Socket client;
    client.Connect("127.0.0.1", server.GetLocalAddress().GetPort());
}

// A request answered on the main thread while the process stops: a failure that
// the stop caused (it ended the handler's exchange with another server) shows no
// alert and is no error; a failure of the handler's own (a full disk) keeps its
// error entry and its alert.
TEST_F(AddonQueueTest, OnlyAFailureThatTheProcessesStopCausedIsLoggedAsTheStops)
{
    const struct {
        const char* why;
        void (*work)();
        std::size_t alerts;
    } cases[] = {
        {"an exchange that the stop ended", ConnectWhileStopping, 0},
        {"a full disk while the process stops", WriteOnAFullDisk, 1},
    };
    // Each failure that is an error gives two such lines.
    const std::string failed = "ERROR HandleMessageQueue KXException";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ui->Clear();
        const std::size_t errorsBefore = ConsoleLinesWith(failed).size();
        const ProcessStopping stopping;
        FunctionHandler handler([&c](HTTPRequest&) { c.work(); });
        Network::Socket socket;
        HTTPRequest request(socket, 1000);
        EXPECT_TRUE(PumpWhile([&]() { return addon.HandleRequestInMainThread(handler, request, false); }));
        EXPECT_EQ(AlertTexts().size(), c.alerts);
        EXPECT_EQ(ConsoleLinesWith(failed).size() - errorsBefore, 2 * c.alerts);
    }
}

TEST_F(AddonQueueTest, KindsNobodyHandlesAnswerMinusOneHundredThousand)
{
    EXPECT_EQ(PumpWhile([&]() { return addon.SendMainThreadMessage(AddonBase::EPlaceDocument, 0, nullptr, false); }),
        AddonBase::ResultNotHandled);
    EXPECT_EQ(PumpWhile([&]() { return addon.SendMainThreadMessage(AddonBase::EBrindServerWindowToForeground, 0,
                                   nullptr, false); }),
        0);
}

TEST_F(AddonQueueTest, StoppingCompletesWaitingSendersAndRefusesLaterOnes)
{
    bool ran = false;
    std::vector<std::future<int>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::async(std::launch::async, [&]() {
            return addon.SendCall([&ran]() {
                ran = true;
                return 1;
            });
        }));
        ASSERT_TRUE(WaitForPending(i + 1));
    }
    addon.StopConcurrentServices();
    for (std::future<int>& sender : waiting)
        EXPECT_EQ(sender.get(), AddonBase::ResultStopped);
    EXPECT_EQ(std::async(std::launch::async, [&]() { return addon.SendCall([&ran]() { ran = true; return 1; }); })
                  .get(),
        AddonBase::ResultStopped);
    addon.PostUserMessage(AddonBase::ETest, 0, nullptr);
    EXPECT_FALSE(addon.HandleMessageQueue()) << "nothing is queued after stopping";
    Platform::HostLoop::Drain();
    EXPECT_FALSE(ran);
}

TEST_F(AddonQueueTest, ASendFromTheMainThreadAnswersAtOnceWithoutQueuing)
{
    bool ran = false;
    EXPECT_EQ(addon.SendCall([&ran]() { ran = true; return 1; }), AddonBase::ResultStopped);
    EXPECT_FALSE(addon.HandleMessageQueue());
    EXPECT_FALSE(ran);
}

TEST_F(AddonQueueTest, DeferredKindsWaitForTheScheduledDrainOneMessagePerCall)
{
    addon.DeferToEventLoop({AddonBase::ETest});
    std::vector<int> handled;
    std::vector<std::future<int>> senders;
    for (int i = 0; i < 3; ++i) {
        senders.push_back(std::async(std::launch::async, [&, i]() {
            return addon.SendCall([&handled, i]() {
                handled.push_back(i);
                return i;
            });
        }));
        ASSERT_TRUE(WaitForPending(i + 1));
    }
    // The first notification schedules a drain; the other two find it scheduled
    // and leave their messages to it.
    EXPECT_EQ(Platform::HostLoop::Drain(), 3u);
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(addon.DrainsScheduled(), 1);
    ASSERT_TRUE(PumpUntil([&]() { return handled.size() == 3; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(senders[i].get(), i);
    EXPECT_EQ(handled, (std::vector<int>{0, 1, 2}));
    // Each drain takes one message and schedules the next while any wait.
    EXPECT_EQ(addon.DrainsScheduled(), 3);
}

TEST_F(AddonQueueTest, APausedSendLeavesTheAddonMutexFree)
{
    auto paused = std::async(std::launch::async, [&]() { return addon.SendCall([]() { return 5; }, true); });
    ASSERT_TRUE(WaitForPending(1));
    EXPECT_EQ(Platform::HostLoop::Drain(), 1u);
    // Every call that takes the add-on mutex answers at once while the sender
    // sleeps its pause; holding the mutex there would stall one of them for it.
    std::chrono::steady_clock::duration longest{};
    while (paused.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const auto started = std::chrono::steady_clock::now();
        addon.SetTestMode(!addon.IsTestMode());
        longest = std::max(longest, std::chrono::steady_clock::now() - started);
    }
    EXPECT_EQ(paused.get(), 5);
    EXPECT_LT(longest, std::chrono::milliseconds(AddonBase::PauseAfterMs / 2));
}

class CountedOperation : public UndoableOperation {
public:
    CountedOperation(std::thread::id& performedOn, int& destroyed) : m_performedOn(performedOn), m_destroyed(destroyed) {}
    ~CountedOperation() override { ++m_destroyed; }
    void Perform() override { m_performedOn = std::this_thread::get_id(); }
    std::wstring GetName() override { return L"Counted"; }

private:
    std::thread::id& m_performedOn;
    int& m_destroyed;
};

TEST_F(AddonQueueTest, AnOperationFromAWorkerIsPerformedAndFreedOnTheMainThread)
{
    std::thread::id performedOn;
    int destroyed = 0;
    std::thread([&]() { addon.ExecuteUndoableOperation(new CountedOperation(performedOn, destroyed)); }).join();
    EXPECT_EQ(destroyed, 0);
    ASSERT_TRUE(PumpUntil([&]() { return destroyed == 1; }));
    EXPECT_EQ(performedOn, std::this_thread::get_id());
}

TEST_F(AddonQueueTest, AnOperationOnTheMainThreadIsPerformedAtOnceAndFreed)
{
    std::thread::id performedOn;
    int destroyed = 0;
    addon.ExecuteUndoableOperation(new CountedOperation(performedOn, destroyed));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(performedOn, std::this_thread::get_id());
}

TEST_F(AddonQueueTest, OperationsQueuedWhenStoppingAreFreedUnperformed)
{
    std::thread::id performedOn;
    int destroyed = 0;
    std::thread([&]() { addon.ExecuteUndoableOperation(new CountedOperation(performedOn, destroyed)); }).join();
    addon.StopConcurrentServices();
    EXPECT_EQ(destroyed, 1);
    std::thread([&]() { addon.ExecuteUndoableOperation(new CountedOperation(performedOn, destroyed)); }).join();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(performedOn, std::thread::id());
}

} // namespace
} // namespace korvex::test
