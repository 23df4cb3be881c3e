// The add-on's own progress window: what each command does to the platform's
// window (recorded by the scripted provider), on which thread, and what happens
// when the window cannot be made or refuses a change.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Addon/NativeProgressWindow.h"
#include "Addon/ProgressOperation.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "Platform/HostLoop.h"
#include "Platform/ScriptedUserInterface.h"
#include "Platform/WindowFocus.h"
#include "support/HostLoopPump.h"
#include "support/LocalizationTestDb.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

using Step = Platform::ProgressWindowStep;

// Drives a real progress window of the add-on against a scripted user interface that records what
// is done to each window. The constructor prepares the texts, empties the host loop and
// initialises the add-on; tests then work through ProgressOperation or call the window directly,
// and compare the recorded steps, their threads and the messages shown.
class NativeProgressWindowTest : public ::testing::Test {
protected:
    NativeProgressWindowTest()
    {
        // These texts surface in the tests: the first follows "Korvex - " in the window title, the
        // second is the label until a phase names itself.
        CreateLocalizationDb(m_dir / "korvextools_loc.db", {{1, "en-GB", "en", "English", 9, "en"}},
            {
                {"STR_PROCESSING_IN_PROGRESS_LONG", 1, "Processing, please wait"},
                {"STR_DOWNLOAD_IN_PROGRESS", 1, "Downloading"},
            });
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
        Platform::HostLoop::Drain();
        // The window must be given before InitAddon, and its pointer is fetched once that has run.
        addon.GiveNativeProgressWindow(L"Korvex");
        addon.InitAddon(&m_mainWindow, "archicad", "", nullptr, false);
        window = addon.GetProgressWindow();
    }

    ~NativeProgressWindowTest() override
    {
        // Runs while m_dir still exists, because members are destroyed after this body.
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
    }

    // Returns a copy, so a saved result doesn't follow later changes; tests call this again after
    // each command they check.
    std::vector<Platform::ProgressWindowRecord> Windows() { return ui->ProgressWindows().Windows(); }

    // The steps of the only window made so far, as kinds and positions.
    struct Seen {
        Step::Kind kind;
        int position;
        bool operator==(const Seen&) const = default;
    };
    // Positions are kept for Position steps and set to 0 for the other kinds, so expected lists
    // needn't care what those carry. A wrong window count is an EXPECT with a guard below it,
    // since ASSERT can't be used in a function that returns a value.
    std::vector<Seen> StepsOfTheWindow()
    {
        std::vector<Seen> seen;
        const auto windows = Windows();
        EXPECT_EQ(windows.size(), 1u);
        if (windows.empty())
            return seen;
        for (const Step& step : windows[0].steps)
            seen.push_back({step.kind, step.kind == Step::Position ? step.position : 0});
        return seen;
    }

    ScopedMainThread m_mainThread;
    TempDir m_dir{"korvex-progress"};
    // Its address stands for the host's main window; the number itself doesn't matter.
    int m_mainWindow = 0;
    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    // Declared after ui and before addon, so the add-on is destroyed while the scripted interface
    // is still installed.
    Platform::ScopedUserInterface installed{ui};
    TestAddon addon;
    CProgressWindowBase* window = nullptr;
};

TEST_F(NativeProgressWindowTest, AnOperationOnTheMainThreadShowsPhasesAndTenthsAndFreesTheOwner)
{
    ASSERT_NE(window, nullptr);
    {
        ProgressOperation operation(addon, L"Import", 2);
        auto windows = Windows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].request.owner, &m_mainWindow);
        EXPECT_EQ(windows[0].request.title, L"Korvex - Processing, please wait");
        EXPECT_EQ(windows[0].label, L"Downloading");
        EXPECT_FALSE(windows[0].ownerEnabled);
        EXPECT_FALSE(windows[0].visible) << "the window shows with its first value";

        EXPECT_EQ(operation.NewProgressPhase(L"Walls"), 0);
        EXPECT_EQ(Windows()[0].label, L"Walls");
        EXPECT_TRUE(operation.SetProgressValue(0.05, 100, 0));
        EXPECT_TRUE(operation.SetProgressValue(50, 100, 0));
        EXPECT_TRUE(operation.SetProgressValue(50.05, 100, 0));
        EXPECT_TRUE(operation.SetProgressValue(75, 100, 0));
        EXPECT_TRUE(Windows()[0].visible);
        EXPECT_EQ(Windows()[0].position, 750);
    }
    // The order matters as much as the content: the owner is disabled before anything is shown and
    // enabled again before the window closes. Leaving the scope above ends the operation and
    // yields the last two steps.
    EXPECT_EQ(StepsOfTheWindow(), (std::vector<Seen>{{Step::DisableOwner, 0}, {Step::Label, 0}, {Step::Show, 0},
                                      {Step::Position, 500}, {Step::Show, 0}, {Step::Position, 750},
                                      {Step::EnableOwner, 0}, {Step::Close, 0}}));
    const auto closed = Windows()[0];
    EXPECT_TRUE(closed.ownerEnabled);
    EXPECT_TRUE(closed.closed);
    for (const Step& step : closed.steps)
        EXPECT_EQ(step.thread, std::this_thread::get_id());
    EXPECT_EQ(window->Result(), 0);
}

// The window shows in front of the host's window, which comes forward the same
// way as the bridge's window does for message 13.
TEST_F(NativeProgressWindowTest, ShowingBringsTheHostWindowForward)
{
    // Another process's window starts in front, so the check below can pass only if Show changes
    // the foreground.
    Platform::WindowFocus::SetForeground(Platform::WindowFocus::OtherProcessWindow);
    EXPECT_EQ(window->Show(L"Import", 1), 0);
    EXPECT_EQ(Platform::WindowFocus::Foreground(), reinterpret_cast<std::uintptr_t>(&m_mainWindow));
    Platform::HostLoop::Drain();
}

// The worker issues the commands while this thread pumps the loop, so creation and each step must
// carry this thread's id. No phase is begun, hence no Label step.
TEST_F(NativeProgressWindowTest, AWorkersOperationChangesTheWindowOnTheMainThreadOnly)
{
    PumpWhile([this]() {
        ProgressOperation operation(addon, L"Import", 1);
        operation.SetProgressValue(40, 100, 0);
        return 0;
    });
    EXPECT_EQ(StepsOfTheWindow(), (std::vector<Seen>{{Step::DisableOwner, 0}, {Step::Show, 0}, {Step::Position, 400},
                                      {Step::EnableOwner, 0}, {Step::Close, 0}}));
    const auto record = Windows()[0];
    EXPECT_EQ(record.createdOn, std::this_thread::get_id());
    for (const Step& step : record.steps)
        EXPECT_EQ(step.thread, std::this_thread::get_id());
    EXPECT_EQ(addon.CompletionThreads().size(), 1u);
}

// Disabling the owner belongs to Show. A value that arrives first creates the window but leaves
// the host usable.
TEST_F(NativeProgressWindowTest, AValueBeforeShowMakesAndShowsTheWindowWithoutDisablingTheOwner)
{
    EXPECT_TRUE(window->SetProgressValue(30, 100, 0));
    EXPECT_EQ(StepsOfTheWindow(), (std::vector<Seen>{{Step::Show, 0}, {Step::Position, 300}}));
    EXPECT_TRUE(Windows()[0].ownerEnabled);
    EXPECT_EQ(window->Hide(), 0);
    EXPECT_TRUE(Windows()[0].closed);

    // A window closed is forgotten: the next one is new and shows the bar afresh.
    EXPECT_EQ(window->Show(L"Again", 1), 0);
    EXPECT_EQ(window->NewProgressPhase(L"Walls"), 0);
    // 30.05 is position 300 again, the last one sent to the closed window. It must still be sent,
    // or the new bar would stay at its start.
    EXPECT_TRUE(window->SetProgressValue(30.05, 100, 0));
    const auto windows = Windows();
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_FALSE(windows[1].steps.empty());
    EXPECT_EQ(windows[1].steps.back().kind, Step::Position);
    EXPECT_EQ(windows[1].position, 300);
}

// Beginning the operation, the phase and both values each meet the missing window, yet one message
// appears and the calls report success, so the caller's work isn't cut short.
TEST_F(NativeProgressWindowTest, AWindowThatCannotBeMadeIsReportedOnceAndTheWorkGoesOn)
{
    ui->ProgressWindows().RefuseWindows(true);
    {
        ProgressOperation operation(addon, L"Import", 2);
        EXPECT_EQ(operation.NewProgressPhase(L"Walls"), 0);
        EXPECT_TRUE(operation.SetProgressValue(50, 100, 0));
        EXPECT_TRUE(operation.SetProgressValue(90, 100, 0));
    }
    const auto shown = ui->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[0].caption, L"Error");
    EXPECT_EQ(shown[0].text, L"Cannot create progress window");
    EXPECT_EQ(shown[0].buttons, Platform::DialogButtons::Ok);
    // A busy flag left set here would make later values be dropped as if a command were still
    // waiting.
    EXPECT_FALSE(window->IsBusy());

    // The next operation tries again.
    ui->ProgressWindows().RefuseWindows(false);
    // A count of one also shows that the refused attempts left no window record.
    ProgressOperation next(addon, L"Import", 1);
    EXPECT_EQ(Windows().size(), 1u);
}

TEST_F(NativeProgressWindowTest, ARefusedChangeIsTheCommandsResult)
{
    // The operation starts before changes are made to fail, so the error comes from the phase and
    // not from creating the window.
    ProgressOperation operation(addon, L"Import", 2);
    ui->ProgressWindows().FailChanges(9);
    try {
        operation.NewProgressPhase(L"Walls");
        ADD_FAILURE() << "a refused phase went on";
    } catch (const KXException& exception) {
        EXPECT_EQ(exception.GetErrorCode(), 9);
    }
    // A phase reports failure by throwing, a value by returning false.
    EXPECT_FALSE(operation.SetProgressValue(50, 100, 0)) << "a window that fails asks the work to stop";
    // Failure doesn't stick: the next value succeeds, and the operation later ends on a window
    // that accepts changes.
    ui->ProgressWindows().FailChanges(0);
    EXPECT_TRUE(operation.SetProgressValue(60, 100, 0));
}

} // namespace
} // namespace korvex::test
