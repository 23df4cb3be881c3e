// Progress windows and operations: which values reach the window, on which
// thread its commands run, and how an operation begins and ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Addon/ProgressOperation.h"
#include "Diagnostics/exceptions.h"
#include "Platform/HostLoop.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/HostLoopPump.h"
#include "support/RecordingProgressWindow.h"
#include "support/ScopedMainThread.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

// Takes the position of every command whatever its kind, so it suits windows that are driven by
// values alone.
std::vector<int> Positions(RecordingProgressWindow& window)
{
    std::vector<int> positions;
    for (const RanCommand& command : window.Commands())
        positions.push_back(command.position);
    return positions;
}

// The bar has 1000 positions, and a command goes out when the whole position differs from the last
// one, which starts at 0. With no add-on behind the window, commands run within the call, so it's
// not busy afterwards.
TEST(ProgressWindowTest, ValuesSendACommandOnlyWhenTheBarMovesATenth)
{
    struct Value {
        // Same order as the arguments of SetProgressValue: the maximum comes before the minimum.
        double value, maximum, minimum;
    };
    struct Case {
        const char* name;
        std::vector<Value> values;
        std::vector<int> positions;
    };
    // Worked through: 1 of 100 is 10, 1.05 is 10.5 and still 10, 1.1 is 11. An empty range counts
    // as 1 wide, so 5.5 from 5 gives 500. Results are held within 0 and 1000, so 150 gives 1000
    // and -20 gives 0. In the range 20 to 40, 30 is halfway, 500. Not-a-number sends nothing and
    // still answers true.
    const Case cases[] = {
        {"below a tenth", {{0.05, 100, 0}, {0.09, 100, 0}}, {}},
        {"each tenth", {{1, 100, 0}, {1.05, 100, 0}, {1.1, 100, 0}}, {10, 11}},
        {"empty range", {{5, 5, 5}, {5.5, 5, 5}}, {500}},
        {"beyond the maximum", {{150, 100, 0}}, {1000}},
        {"below the minimum", {{50, 100, 0}, {-20, 100, 0}}, {500, 0}},
        {"own range", {{30, 40, 20}}, {500}},
        {"not a number", {{std::nan(""), 100, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no last position carries over from the case before.
        RecordingProgressWindow window(nullptr, nullptr);
        for (const Value& v : c.values)
            EXPECT_TRUE(window.SetProgressValue(v.value, v.maximum, v.minimum));
        EXPECT_EQ(Positions(window), c.positions);
        EXPECT_FALSE(window.IsBusy());
    }
}

// With maximum equal to minimum the range counts as 1: 5 is 0 percent and 6, one unit further, is
// 100.
TEST(ProgressWindowTest, RangeAndPercentage)
{
    RecordingProgressWindow window(nullptr, nullptr);
    window.SetProgressValue(5, 5, 5);
    EXPECT_EQ(window.GetCurrentProgressPercentage(), 0.0);
    window.SetProgressValue(6, 5, 5);
    EXPECT_EQ(window.GetCurrentProgressPercentage(), 100.0);
    EXPECT_EQ(window.GetTotalPercentage(), 100.0);
}

// The window's result comes back unchanged from Show and NewProgressPhase, while a value turns it
// into false. Caption, phase count, index and text are updated even though the command fails.
TEST(ProgressWindowTest, AFailingWindowReportsItsResult)
{
    RecordingProgressWindow window(nullptr, nullptr);
    window.FailWith(7);
    EXPECT_FALSE(window.SetProgressValue(50, 100, 0));
    EXPECT_EQ(window.Show(L"Import", 2), 7);
    EXPECT_EQ(window.Caption(), L"Import");
    EXPECT_EQ(window.PhaseCount(), 2);
    EXPECT_EQ(window.NewProgressPhase(L"Walls"), 7);
    EXPECT_EQ(window.PhaseIndex(), 1);
    EXPECT_EQ(window.PhaseText(), L"Walls");
}

// Gives the add-on a recording window, so tests see which commands ran, on which thread and at
// what position. The thread that builds the fixture acts as the main thread, and the loop is
// emptied first so that work queued earlier can't run in a test.
class ProgressOperationTest : public ::testing::Test {
protected:
    ProgressOperationTest()
    {
        Platform::HostLoop::Drain();
        addon.GiveProgressWindow();
        addon.InitAddon(nullptr, "archicad", "", nullptr, false);
        window = addon.ProgressWindow();
    }

    // Reduces the record to command kinds, for tests that check the order of showing and hiding.
    std::vector<ProgressWindowHandler::Command> Commands()
    {
        std::vector<ProgressWindowHandler::Command> commands;
        for (const RanCommand& command : window->Commands())
            commands.push_back(command.command);
        return commands;
    }

    ScopedMainThread mainThread;
    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface installed{ui};
    TestAddon addon;
    RecordingProgressWindow* window = nullptr;
};

using Command = ProgressWindowHandler::Command;

// The command is already recorded when the call returns, with no pumping in between.
TEST_F(ProgressOperationTest, OnTheMainThreadCommandsRunAtOnce)
{
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->SetProgressValue(25, 100, 0));
    ASSERT_EQ(window->Commands().size(), 1u);
    EXPECT_EQ(window->Commands()[0].command, Command::EValueChanged);
    EXPECT_EQ(window->Commands()[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(window->IsBusy());
}

TEST_F(ProgressOperationTest, AWorkerPostsOneValueAtATime)
{
    // Waiting for the worker here, without pumping, keeps its first command in the queue while the
    // later values arrive.
    std::async(std::launch::async, [this]() {
        window->SetProgressValue(10, 100, 0);
        // The first change waits in the queue: these are dropped.
        window->SetProgressValue(20, 100, 0);
        window->SetProgressValue(30, 100, 0);
    }).get();
    EXPECT_TRUE(window->IsBusy());
    EXPECT_TRUE(window->Commands().empty());
    ASSERT_TRUE(PumpUntil([this]() { return !window->Commands().empty(); }));
    ASSERT_EQ(window->Commands().size(), 1u);
    EXPECT_EQ(window->Commands()[0].thread, std::this_thread::get_id());
    // The window shows the value as it is when the command runs.
    EXPECT_EQ(window->Commands()[0].position, 300);
    // Running the command clears the flag, which lets the next value be posted.
    EXPECT_FALSE(window->IsBusy());
}

// A command on the main thread runs directly and doesn't work off the queue on its way, so the
// request posted earlier is still waiting afterwards.
TEST_F(ProgressOperationTest, QueuedMessagesWaitForTheirTurn)
{
    bool ran = false;
    std::function<int()> request = [&ran]() {
        ran = true;
        return 0;
    };
    // The message carries the address of the function, so request must live until the message is
    // handled.
    addon.PostUserMessage(AddonBase::ETest, 0, &request);
    window->SetProgressValue(60, 100, 0);
    EXPECT_EQ(window->Commands().size(), 1u);
    EXPECT_FALSE(ran);
    ASSERT_TRUE(PumpUntil([&ran]() { return ran; }));
}

TEST_F(ProgressOperationTest, ARequestPostedWhileACommandRunsIsHandledAfterIt)
{
    bool ran = false;
    std::function<int()> request = [&ran]() {
        ran = true;
        return 0;
    };
    // Posts from inside the running command, where handling the request at once would nest it in
    // that command.
    window->WhileRunning([this, &request]() { addon.PostUserMessage(AddonBase::ETest, 0, &request); });
    window->SetProgressValue(60, 100, 0);
    EXPECT_FALSE(ran) << "the request ran inside the command";
    ASSERT_TRUE(PumpUntil([&ran]() { return ran; }));
    // The hook refers to the local request, while the window belongs to the fixture and outlives
    // it.
    window->WhileRunning(nullptr);
}

// Both go through the queue in the order they were posted. Had the request overtaken the command,
// the count it notes would be 0.
TEST_F(ProgressOperationTest, AWorkersRequestWaitsForTheCommandPostedBeforeIt)
{
    size_t commandsWhenTheRequestRan = 0;
    bool ran = false;
    std::function<int()> request = [&]() {
        commandsWhenTheRequestRan = window->Commands().size();
        ran = true;
        return 0;
    };
    std::async(std::launch::async, [&]() {
        window->SetProgressValue(10, 100, 0);
        addon.PostUserMessage(AddonBase::ETest, 0, &request);
    }).get();
    ASSERT_TRUE(PumpUntil([&ran]() { return ran; }));
    EXPECT_EQ(commandsWhenTheRequestRan, 1u);
}

// A second operation is refused before it touches the window, so the first one's caption stays.
TEST_F(ProgressOperationTest, OneOperationAtATime)
{
    {
        ProgressOperation operation(addon, L"Import", 3);
        EXPECT_EQ(window->Caption(), L"Import");
        EXPECT_EQ(window->PhaseCount(), 3);
        try {
            ProgressOperation second(addon, L"Other", 1);
            ADD_FAILURE() << "a second operation started";
        } catch (const KXException& exception) {
            EXPECT_NE(exception.ToString(0, false).find("Another progress operation is already pending"),
                std::string::npos);
        }
        EXPECT_EQ(window->Caption(), L"Import");
        operation.EndProgress();
        // Ending twice hides once; the destructor of an operation already ended adds no further
        // command either.
        operation.EndProgress();
        EXPECT_EQ(Commands(), (std::vector<Command>{Command::EShow, Command::EHide}));
        // Can start while the first object is still in scope, because EndProgress has released the
        // add-on for a new operation.
        ProgressOperation next(addon, L"Next", 1);
    }
    EXPECT_EQ(Commands(), (std::vector<Command>{Command::EShow, Command::EHide, Command::EShow, Command::EHide}));
}

TEST_F(ProgressOperationTest, PhasesAnswerOrThrow)
{
    ProgressOperation operation(addon, L"Import", 2);
    EXPECT_EQ(operation.NewProgressPhase(L"Walls"), 0);
    EXPECT_EQ(window->PhaseText(), L"Walls");
    window->FailWith(12);
    try {
        operation.NewProgressPhase(L"Slabs");
        ADD_FAILURE() << "a failing phase went on";
    } catch (const KXException& exception) {
        EXPECT_EQ(exception.GetErrorCode(), 12);
        EXPECT_NE(exception.ToString(0, false).find("Failed to set new progress phase"), std::string::npos);
    }
    // Restored before the operation goes out of scope, so its end meets a window that works.
    window->FailWith(0);
}

// Marks changes first, so the test can tell that completion clears them. The operation ends on the
// worker, but completion must run once, on this thread.
TEST_F(ProgressOperationTest, TheEndCompletesTheOperationOnTheMainThread)
{
    addon.MarkChanges(5, {{0, 0, 0}, {1, 1, 1}}, 9);
    PumpWhile([this]() {
        ProgressOperation operation(addon, L"Import", 1);
        operation.SetProgressValue(50, 100, 0);
        return 0;
    });
    ASSERT_EQ(addon.CompletionThreads().size(), 1u);
    EXPECT_EQ(addon.CompletionThreads()[0], std::this_thread::get_id());
    EXPECT_EQ(addon.ChangeFlags(), 0u);
    EXPECT_EQ(addon.ChangeMarker(), 0);
    const auto box = addon.ChangedBox();
    // An empty box has its minimum at the largest double and its maximum at the lowest, so the
    // first point added sets both: with 2, the smaller and the larger value each become 2.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(box.minimum[axis], 1.7976931348623157e308);
        EXPECT_EQ(box.maximum[axis], -1.7976931348623157e308);
    }
    ASSERT_TRUE(PumpUntil([this]() { return window->Commands().size() >= 2; }));
    EXPECT_EQ(window->Commands().back().command, Command::EHide);
}

// Initialises the add-on without giving it a progress window.
class NoWindowProgressTest : public ::testing::Test {
protected:
    NoWindowProgressTest()
    {
        Platform::HostLoop::Drain();
        addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    }
    ScopedMainThread mainThread;
    TestAddon addon;
};

TEST_F(NoWindowProgressTest, WithoutAWindowEverythingSucceeds)
{
    ProgressOperation operation(addon, L"Import", 1);
    // -1 tells the caller there is no window. It isn't treated as an error, so nothing is thrown,
    // unlike a window's own failure code.
    EXPECT_EQ(operation.NewProgressPhase(L"Walls"), -1);
    EXPECT_TRUE(operation.SetProgressValue(50, 100, 0));
    // Stays 0 after a report of 50, as there is no window to keep the value.
    EXPECT_EQ(operation.GetCurrentProgressPercentage(), 0.0);
    addon.HideProgressWindow();
}

} // namespace
} // namespace korvex::test
