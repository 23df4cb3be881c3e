/*
 * Checks progress windows from three sides: the headless one, which writes its changes to the
 * report log, the scripted one, which records each change with its thread, and the switches that
 * make changes or creation fail. Changes answer 0 on success and an error code otherwise. The last
 * test leaves progress windows aside and checks that the scripted provider notes the order and the
 * thread of other dialogs. Records are read as copies from ProgressWindows, so a test has to ask
 * again after each further change.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/LoginDialog.h"
#include "Platform/ProgressWindow.h"
#include "Platform/ProgressWindowRecorder.h"
#include "Platform/ScriptedLoginUserInterface.h"
#include "Platform/ScriptedUserInterface.h"
#include "Platform/UserInterface.h"

using namespace Platform;

namespace {

std::vector<std::string> g_reported;
void KeepReport(const char* function, const std::string& line)
{
    g_reported.push_back(std::string(function) + ": " + line);
}

// Reduces a record to the kinds of its steps, so that a test can compare their order in one go.
std::vector<ProgressWindowStep::Kind> Kinds(const ProgressWindowRecord& record)
{
    std::vector<ProgressWindowStep::Kind> kinds;
    for (const ProgressWindowStep& step : record.steps)
        kinds.push_back(step.kind);
    return kinds;
}

} // namespace

TEST(ProgressWindow, WithoutAProviderOfItsOwnTheWindowIsHeadlessAndReportsWhatItShows)
{
    const ScopedUserInterface headless(nullptr);
    g_reported.clear();
    SetReportLog(&KeepReport);
    std::unique_ptr<ProgressWindow> window = CreateProgressWindow({nullptr, L"Import", L"Downloading \u010d"});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->EnableOwner(false), 0);
    EXPECT_EQ(window->Show(), 0);
    // Positions count in tenths of a percent: 125 is reported as 12.5% and 1000 as 100.0%.
    EXPECT_EQ(window->SetPosition(125), 0);
    EXPECT_EQ(window->SetLabel(L"Walls"), 0);
    EXPECT_EQ(window->SetPosition(1000), 0);
    EXPECT_EQ(window->Close(), 0);
    SetReportLog(nullptr);
    // EnableOwner, Show and Close have no line under their names. The log is UTF-8, so U+010D of
    // the label arrives as the two bytes C4 8D.
    EXPECT_EQ(g_reported, (std::vector<std::string>{
        "Platform::HeadlessProgressWindow: Progress window \"Import\": Downloading \xc4\x8d",
        "Platform::HeadlessProgressWindow::SetPosition: Progress window \"Import\" at 12.5%",
        "Platform::HeadlessProgressWindow::SetLabel: Progress window \"Import\": Walls",
        "Platform::HeadlessProgressWindow::SetPosition: Progress window \"Import\" at 100.0%",
    }));
}

TEST(ProgressWindow, TheScriptedProviderRecordsEachChangeWithItsThreadAndTheStateItLeft)
{
    auto scripted = std::make_shared<ScriptedUserInterface>();
    const ScopedUserInterface installed(scripted);
    // Only the address matters: the owner is an opaque pointer that the record hands back.
    int owner = 0;
    std::unique_ptr<ProgressWindow> window = CreateProgressWindow({&owner, L"Import", L"Downloading"});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->EnableOwner(false), 0);
    std::thread([&window]() {
        window->Show();
        // Joined at once, so the steps have a fixed order and the record can be read without a
        // race.
        window->SetPosition(333);
    }).join();
    window->SetLabel(L"Walls");

    std::vector<ProgressWindowRecord> windows = scripted->ProgressWindows().Windows();
    ASSERT_EQ(windows.size(), 1u);
    // Refers into the local vector, which must live as long as the reference is used. It shows the
    // state at the time of the copy; the changes further down do not reach it.
    const ProgressWindowRecord& record = windows[0];
    EXPECT_EQ(record.request.owner, &owner);
    EXPECT_EQ(record.request.title, L"Import");
    EXPECT_EQ(record.createdOn, std::this_thread::get_id());
    EXPECT_EQ(Kinds(record), (std::vector<ProgressWindowStep::Kind>{ProgressWindowStep::DisableOwner,
                                 ProgressWindowStep::Show, ProgressWindowStep::Position, ProgressWindowStep::Label}));
    EXPECT_EQ(record.steps[0].thread, std::this_thread::get_id());
    // Show ran on the other thread, while step 0 (DisableOwner) ran on this one.
    EXPECT_NE(record.steps[1].thread, std::this_thread::get_id());
    EXPECT_EQ(record.steps[2].position, 333);
    EXPECT_EQ(record.label, L"Walls");
    EXPECT_EQ(record.position, 333);
    EXPECT_TRUE(record.visible);
    EXPECT_FALSE(record.ownerEnabled);
    EXPECT_FALSE(record.closed);

    window->EnableOwner(true);
    window->Close();
    window.reset();
    // Read after the window object is gone: the record belongs to the provider and survives it. It
    // is copied out of the returned list, which lasts only for this statement.
    const ProgressWindowRecord closed = scripted->ProgressWindows().Windows()[0];
    EXPECT_TRUE(closed.ownerEnabled);
    EXPECT_TRUE(closed.closed);
    EXPECT_FALSE(closed.visible);
    ASSERT_EQ(scripted->Shown().size(), 1u);
    EXPECT_EQ(scripted->Shown()[0].kind, ShownDialog::ProgressWindow);
}

// While FailChanges holds a code, each change answers that code, here 7, but still adds a step;
// two failed changes and one good one make 3. A refused window is different: the caller gets null
// and no record is added.
TEST(ProgressWindow, SwitchesMakeChangesFailAndCreationRefuse)
{
    ScriptedUserInterface scripted;
    std::unique_ptr<ProgressWindow> window = scripted.CreateProgressWindow({nullptr, L"Import", L""});
    ASSERT_NE(window, nullptr);
    scripted.ProgressWindows().FailChanges(7);
    EXPECT_EQ(window->SetLabel(L"Walls"), 7);
    EXPECT_EQ(window->Close(), 7);
    scripted.ProgressWindows().FailChanges(0);
    EXPECT_EQ(window->SetPosition(10), 0);
    EXPECT_EQ(scripted.ProgressWindows().Windows()[0].steps.size(), 3u) << "failed changes are recorded too";

    scripted.ProgressWindows().RefuseWindows(true);
    EXPECT_EQ(scripted.CreateProgressWindow({nullptr, L"Other", L""}), nullptr);
    EXPECT_EQ(scripted.ProgressWindows().Windows().size(), 1u);

    // A window outlives the provider's forgetting of it.
    scripted.Clear();
    // The window must not depend on its record still being in the list, which Clear has emptied.
    EXPECT_EQ(window->SetPosition(20), 0);
    EXPECT_TRUE(scripted.ProgressWindows().Windows().empty());
}

TEST(ScriptedUserInterface, RecordsTheThreadThatAskedForEachDialog)
{
    ScriptedLoginUserInterface scripted;
    scripted.ShowMessage(MessageBoxRequest{});
    std::thread::id worker;
    std::thread([&]() {
        // Noted inside the thread, because the temporary std::thread has no id left to ask for
        // after join.
        worker = std::this_thread::get_id();
        scripted.ShowLoginDialog(LoginDialogRequest{L"Proxy", L"Login"});
        scripted.PickFolder(FolderPickerRequest{});
    }).join();
    scripted.ShowSaveDialog(SaveDialogRequest{});

    const std::vector<ShownDialog> shown = scripted.Shown();
    // Stops the test on a wrong count, since the loop below indexes two arrays of four by the same
    // number.
    ASSERT_EQ(shown.size(), 4u);
    // Shown keeps a single list for all kinds of dialog, in the order they were asked for; the
    // join before ShowSaveDialog makes that order certain.
    const ShownDialog::Kind kinds[] = {
        ShownDialog::MessageBox, ShownDialog::LoginWindow, ShownDialog::FolderPicker, ShownDialog::SaveDialog};
    const std::thread::id threads[] = {std::this_thread::get_id(), worker, worker, std::this_thread::get_id()};
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].kind, kinds[i]);
        EXPECT_EQ(shown[i].thread, threads[i]);
    }
    EXPECT_EQ(scripted.LoginDialogs()[0].title, L"Login");
    scripted.Clear();
    EXPECT_TRUE(scripted.Shown().empty());
}
