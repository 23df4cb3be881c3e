/*
 * Drives the HostLoop queue from tests that play the main thread. The fixture marks the current
 * thread as the main one and offers a message window whose procedure stores what it gets in
 * m_received. The tests post messages or calls, run the loop with Drain, Run or RunUntil, and then
 * compare m_received. The queue outlives a test, so whatever a test leaves in it would be handled
 * by a later one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/HostLoop.h"
#include "Platform/UserInterface.h"
#include "support/ScopedMainThread.h"

using namespace Platform;
using namespace std::chrono_literals;

namespace {

// Limits the wait in the test with many senders: a lost message makes RunUntil answer false
// instead of hanging the run.
constexpr auto kBound = 10s;

class HostLoopTest : public testing::Test {
protected:
    // Queued calls capture the fixture, so they are handled here, while its members still exist;
    // m_mainThread is still alive too, without which Drain would do nothing. For a test without a
    // window, m_window is NoWindow and Destroy just answers false.
    ~HostLoopTest() override
    {
        HostLoop::Drain();
        WindowTable::Destroy(m_window);
    }

    // A message window that records each message's wParam and the thread it ran on.
    WindowHandle MakeRecordingWindow()
    {
        // Needs no lock for m_received: the procedure runs on the main thread, the same one that
        // reads the results. One call on a wrong thread turns m_onMainThread false for good.
        m_window = WindowTable::CreateMessageWindow("Recorder", "Recorder", [this](const WindowMessage& message) {
            m_received.push_back(message.wParam);
            m_onMainThread = m_onMainThread && HostLoop::IsMainThread();
            return true;
        });
        return m_window;
    }

    korvex::test::ScopedMainThread m_mainThread;
    WindowHandle m_window = NoWindow;
    std::vector<std::uint64_t> m_received;
    bool m_onMainThread = true;
};

std::vector<std::string> g_reports;
// Installed by address as a plain function, so it has no object to write to and uses a global.
void RecordReport(const char*, const std::string& line)
{
    g_reports.push_back(line);
}

} // namespace

TEST_F(HostLoopTest, MessagesFromManyThreadsAreHandledOnTheMainThreadInTheOrderOfEachSender)
{
    const WindowHandle window = MakeRecordingWindow();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([window, t]() {
            // The wParam carries sender and position: message 57 of sender 2 is 2057, which value
            // / 1000 and value % 1000 take apart again. This holds while kPerThread is at most
            // 1000.
            for (int i = 0; i < kPerThread; ++i)
                HostLoop::Post(WindowMessage{window, 0x400, static_cast<std::uint64_t>(t * 1000 + i), 0});
        });
    EXPECT_TRUE(HostLoop::RunUntil([this]() { return m_received.size() == kThreads * kPerThread; }, kBound));
    for (std::thread& sender : senders)
        sender.join();

    EXPECT_TRUE(m_onMainThread);
    std::vector<int> next(kThreads, 0);
    for (const std::uint64_t value : m_received) {
        const int thread = static_cast<int>(value / 1000);
        // Messages of different senders may mix freely; next holds the position expected from each
        // sender, so a gap, a repeat or a swap within one sender fails.
        EXPECT_EQ(static_cast<int>(value % 1000), next[thread]++) << "sender " << thread << " out of order";
    }
}

TEST_F(HostLoopTest, CallsAndMessagesShareOneQueue)
{
    const WindowHandle window = MakeRecordingWindow();
    HostLoop::Post(WindowMessage{window, 1, 1, 0});
    HostLoop::PostCall([this]() { m_received.push_back(2); });
    HostLoop::Post(WindowMessage{window, 1, 3, 0});
    EXPECT_EQ(HostLoop::Drain(), 3u);
    EXPECT_EQ(m_received, (std::vector<std::uint64_t>{1, 2, 3}));
}

// A call posted by a handler waits for the next Drain. Without that rule, a handler that posts
// itself again would keep one Drain going forever.
TEST_F(HostLoopTest, DrainHandlesOnlyWhatWasQueuedBeforeIt)
{
    MakeRecordingWindow();
    HostLoop::PostCall([this]() {
        m_received.push_back(1);
        HostLoop::PostCall([this]() { m_received.push_back(2); });
    });
    EXPECT_EQ(HostLoop::Drain(), 1u);
    EXPECT_EQ(m_received, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(HostLoop::PendingCount(), 1u);
    EXPECT_EQ(HostLoop::Drain(), 1u);
    EXPECT_EQ(m_received, (std::vector<std::uint64_t>{1, 2}));
}

// Covers both sides of the destruction: a message accepted before it is dropped when its turn
// comes, and a message posted after it is refused and not queued at all.
TEST_F(HostLoopTest, MessagesForAWindowDestroyedMeanwhileAreDropped)
{
    const WindowHandle window = MakeRecordingWindow();
    EXPECT_TRUE(HostLoop::Post(WindowMessage{window, 1, 7, 0}));
    WindowTable::Destroy(window);
    HostLoop::Drain();
    EXPECT_TRUE(m_received.empty());
    EXPECT_FALSE(HostLoop::Post(WindowMessage{window, 1, 8, 0}));
    EXPECT_EQ(HostLoop::PendingCount(), 0u);
}

TEST_F(HostLoopTest, OnlyTheMainThreadDrains)
{
    MakeRecordingWindow();
    HostLoop::PostCall([this]() { m_received.push_back(1); });
    // Both start values are the opposite of what is expected, so they show if the other thread did
    // not write them.
    std::size_t drainedElsewhere = 99;
    bool isMainElsewhere = true;
    std::thread other([&]() {
        drainedElsewhere = HostLoop::Drain();
        isMainElsewhere = HostLoop::IsMainThread();
    });
    other.join();
    EXPECT_EQ(drainedElsewhere, 0u);
    EXPECT_FALSE(isMainElsewhere);
    EXPECT_TRUE(HostLoop::IsMainThread());
    EXPECT_EQ(HostLoop::Drain(), 1u);
}

TEST_F(HostLoopTest, AHandlerThatThrowsIsReportedAndTheLoopGoesOn)
{
    SetReportLog(&RecordReport);
    g_reports.clear();
    MakeRecordingWindow();
    HostLoop::PostCall([]() { throw std::runtime_error("broken handler"); });
    HostLoop::PostCall([this]() { m_received.push_back(1); });
    // The call that threw counts as handled, hence 2.
    EXPECT_EQ(HostLoop::Drain(), 2u);
    // Taken out before the ASSERT below, which leaves the test at once when it fails.
    SetReportLog(nullptr);
    EXPECT_EQ(m_received, (std::vector<std::uint64_t>{1}));
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("broken handler"), std::string::npos);
}

TEST_F(HostLoopTest, QuitFromAnotherThreadEndsRunAfterWhatCameBefore)
{
    MakeRecordingWindow();
    std::thread other([this]() {
        HostLoop::PostCall([this]() { m_received.push_back(1); });
        // This may happen before Run has started on the main thread; Run must return then as well.
        HostLoop::Quit();
    });
    HostLoop::Run();
    other.join();
    HostLoop::Drain();
    EXPECT_EQ(m_received, (std::vector<std::uint64_t>{1}));
}

TEST_F(HostLoopTest, RunUntilGivesUpAtItsBound)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HostLoop::RunUntil([]() { return false; }, 50ms));
    // Only the lower bound is checked, since how late the thread wakes depends on the machine.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

// Tests play the host one after another in one process: once forgotten, no thread
// is the main thread, and what was queued waits for the next one. A guard inside
// another leaves the outer one's mark.
TEST(HostLoopMainThread, AForgottenMainThreadIsNoneAndItsQueueWaitsForTheNext)
{
    // Declared outside the block because the queued call holds a reference to it and runs only
    // after the first main thread is forgotten.
    std::vector<int> handled;
    {
        const korvex::test::ScopedMainThread mainThread;
        {
            const korvex::test::ScopedMainThread inner;
        }
        EXPECT_TRUE(HostLoop::IsMainThread());
        HostLoop::PostCall([&handled]() { handled.push_back(1); });
    }
    EXPECT_FALSE(HostLoop::HasMainThread());
    EXPECT_FALSE(HostLoop::IsMainThread());
    EXPECT_EQ(HostLoop::Drain(), 0u);
    const korvex::test::ScopedMainThread next;
    EXPECT_EQ(HostLoop::Drain(), 1u);
    EXPECT_EQ(handled, std::vector<int>{1});
}
