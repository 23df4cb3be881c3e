// The tools add-on's object in a host stand-in: the message kinds it handles
// with their results and alerts, undo steps, placing documents from a worker,
// and what it does once a download was processed. The drawing import is a
// recording stand-in that the tests script.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "ACProgressWindow.h"
#include "ACUtils.h"
#include "Addon.h"
#include "AddonFixture.h"
#include "ModuleState.h"
#include "Addon/UndoableOperation.h"
#include "Api/ErrorCodes.h"
#include "Binding/HostTable.h"
#include "Config/LocalizationManager.h"
#include "DG/DialogScript.h"
#include "DG/FileDialog.h"
#include "Diagnostics/exceptions.h"
#include "Drawing/CACDocument.h"
#include "Platform/HostLoop.h"
#include "Runtime/FunctionTable.h"
#include "Runtime/InterfaceState.h"
#include "Library/utils.h"
#include "support/HostFixture.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::StartsWith;

namespace {

// One message to the add-on: creationSucceeds and throws go into the fixture's script, the
// remaining fields are what must come back.
struct MessageCase {
    int kind;
    bool creationSucceeds;
    Throw throws;
    int result;
    std::wstring caption;
    std::wstring alert; // the alert's text starts with it; empty: no alert
};

// Sends each kind straight to the handler and compares the result and the alert. The rows show
// three ways a creation step can end: done gives 0, a refused step gives -5 with an alert, and a
// thrown one gives ResultHandlerThrew with an alert whose wording depends on what was thrown.
// Kinds the handler does not know give ResultNotHandled and stay silent.
TEST_F(AddonTest, MessageKindsGiveTheirResultsAndAlerts)
{
    const std::wstring operationResult = LocalizationManager::GetW(LocalizedStringCode::STR_OPERATION_RESULT);
    const std::wstring meshError = LocalizationManager::GetW(LocalizedStringCode::STR_GEOMESH_ERROR);
    const std::vector<MessageCase> cases = {
        {1, true, Throw::Nothing, AddonBase::ResultNotHandled, L"", L""},
        {10, true, Throw::Nothing, AddonBase::ResultNotHandled, L"", L""},
        {12, true, Throw::Nothing, AddonBase::ResultNotHandled, L"", L""},
        {16, true, Throw::Nothing, AddonBase::ResultNotHandled, L"", L""},
        {21, true, Throw::Nothing, AddonBase::ResultNotHandled, L"", L""},
        {24, true, Throw::Nothing, AddonBase::ResultNotHandled, L"", L""},
        {22, true, Throw::Nothing, 0, L"", L""},
        {Addon::EExecuteAddonCommand, true, Throw::Nothing, -1, L"", L""},
        {17, true, Throw::Nothing, 0, L"", L""},
        {23, true, Throw::Nothing, 0, L"", L""},
        {17, false, Throw::Nothing, -5, L"Error",
            L"Error while processing HandleCustomUserMessage ECreateParsedDocuments err: -5"},
        {18, false, Throw::Nothing, -5, L"Error", meshError},
        // A step that threw is not answered as done (its alert shows the result so far, 0).
        {19, true, Throw::KX, AddonBase::ResultHandlerThrew, operationResult, L"Error in HandleCustomMessageQueue - request ECreateAttributes exc:"},
        {23, true, Throw::Std, AddonBase::ResultHandlerThrew, operationResult, L"Error in CreateDocumentStatic - exc: boom"},
        {18, true, Throw::Other, AddonBase::ResultHandlerThrew, L"Error", L"Error while processing HandleCustomUserMessage ECreateMesh err: 0"},
    };
    for (const MessageCase& c : cases) {
        // Clears the dialogs of the row before, since Alerts reads everything shown since the last
        // reset.
        DG::DialogScript::Reset();
        m_script.creationSucceeds = c.creationSucceeds;
        m_script.throws = c.throws;
        if (!c.alert.empty())
            ExpectAlert();
        // The recording steps do not look at the call's contents, so an empty one serves for each
        // kind.
        CreationCall call;
        const int result =
            m_addon->HandleCustomUserMessage(static_cast<AddonBase::UserMessage>(c.kind), 0, &call);
        EXPECT_EQ(result, c.result) << c.kind;
        const auto alerts = Alerts();
        // Rows without an alert end here, because the checks below read the first alert.
        if (c.alert.empty()) {
            EXPECT_TRUE(alerts.empty()) << c.kind;
            continue;
        }
        // An assertion and not an expectation: with no alert shown, alerts[0] would read past the
        // end of the list.
        ASSERT_EQ(alerts.size(), 1u) << c.kind;
        EXPECT_EQ(alerts[0].first, CUtils::WstringToStringUTF8(c.caption)) << c.kind;
        // The beginning is enough to tell the alerts apart; the row for kind 19, for instance,
        // stops at "exc:" and leaves the exception's own text open.
        EXPECT_THAT(alerts[0].second, StartsWith(CUtils::WstringToStringUTF8(c.alert))) << c.kind;
    }
}

// A step whose only effect is to succeed or to throw, so what the test sees comes from
// ExecuteUndoableOperation and the host.
class NamedStep : public UndoableOperation {
public:
    explicit NamedStep(bool throws) : m_throws(throws) {}
    void Perform() override
    {
        if (m_throws)
            throw KXException(0, "step broke");
    }
    std::wstring GetName() override { return L"Place drawing"; }

private:
    bool m_throws;
};

// Covers three outcomes: a step that works leaves its name in the undo list, an exception from
// Perform passes through to the caller, and without a project the host's refusal arrives as a
// KXException too.
TEST_F(AddonTest, AnUndoStepIsNamedAndItsFailureReachesTheCaller)
{
    m_addon->ExecuteUndoableOperation(new NamedStep(false));
    EXPECT_THAT(Host().Undo().StepNames(), ElementsAre("Place drawing"));
    EXPECT_THROW(m_addon->ExecuteUndoableOperation(new NamedStep(true)), KXException);

    // With the project closed, the same step that worked above is used again, so the exception
    // cannot come from the step itself.
    Host().CloseProject();
    // Caught by hand because both the error code and the text are checked; ADD_FAILURE reports the
    // case in which nothing is thrown.
    try {
        m_addon->ExecuteUndoableOperation(new NamedStep(false));
        ADD_FAILURE() << "no project: the host refuses";
    } catch (const KXException& error) {
        EXPECT_EQ(error.GetErrorCode(), APIERR_NOPLAN);
        EXPECT_THAT(error.what(), testing::HasSubstr("There is no open project."));
    }
}

// PlaceDocumentLater must return without waiting for the main thread. The worker is joined before
// the host loop runs, so a call that waited for the placing would hang in join.
TEST_F(AddonTest, ADocumentPlacedFromAWorkerIsPlacedOnTheMainThread)
{
    m_script.box.AddPoint({1, 2, 3}, 0);
    std::thread worker([this]() { m_addon->PlaceDocumentLater(new CACDocument(L"drawing")); });
    worker.join();
    // The queued placing runs inside this loop. If it does not come within five seconds, m_calls
    // is still empty and the comparison below fails.
    Platform::HostLoop::RunUntil([this]() { return !m_calls.empty(); }, std::chrono::seconds(5));
    EXPECT_THAT(m_calls, ElementsAre("place on main"));
}

TEST_F(AddonTest, ProcessingThatMadeNothingSaysSo)
{
    std::wstring text;
    // The recording processor ignores the directory and hands back its default result, which holds
    // nothing made. The caller then gets false, a text in place of a result, and one report.
    EXPECT_FALSE(m_addon->DoProcessFilesOfDirectory(L"/nowhere", text, nullptr));
    EXPECT_EQ(text, L"No result set");
    ASSERT_EQ(Host().Record().Reports().size(), 1u);
    EXPECT_EQ(Host().Record().Reports()[0].text, "Error: DoProcessDirectory did not completed successfully");
    EXPECT_TRUE(Host().Record().Reports()[0].withDialog) << "the report window shows its alert";
}

TEST_F(AddonTest, ChangedTexturesAndObjectsReconnectBothFoldersTexturesFirst)
{
    // KORVEX_PROGRAMDATA must be set by now, since getenv's answer goes straight into a path.
    const std::filesystem::path root = std::filesystem::path(std::getenv("KORVEX_PROGRAMDATA")) / "libraries";
    std::filesystem::create_directories(root / "textures");
    std::filesystem::create_directories(root / "objects");
    m_folders.textures = (root / "textures").wstring();
    m_folders.objects = (root / "objects").wstring();
    // Must be set before the processing call, as the processor returns a copy of this result when
    // it is called.
    m_script.processResult.components = 3;
    m_script.processResult.text = L"done";
    std::wstring text;
    m_addon->DoProcessFilesOfDirectory(L"/downloaded", text, nullptr);
    m_addon->OnProcessCompleted();
    // Each entry is the library name, a blank and the folder, as RecordingFolders joins them.
    // ElementsAre also fixes the order, textures before objects.
    EXPECT_THAT(m_folders.connected, ElementsAre("Korvex_textures " + (root / "textures").string(),
                                         "Korvex_objects " + (root / "objects").string()));
    // Two calls, thus one for each folder and not both folders in a single call.
    EXPECT_EQ(m_folders.calls, 2);
}

} // namespace

namespace {

// The first answer fills in a password but no user name, so the dialog must come a second time;
// the second answer gives both and ends the loop. Cancel ends it at once with false.
TEST_F(AddonTest, TheLoginAsksAgainUntilAUserNameIsGivenAndCancelGivesUp)
{
    const std::string ok = LocalizationManager::Get(LocalizedStringCode::STR_OK);
    DG::DialogScript::Expect({"", {{DG::ItemKind::PasswordEdit, 0, "first"}}, {}, ok});
    // Both edits carry the number 0, so an item is found by its kind and its number together.
    DG::DialogScript::Expect({"", {{DG::ItemKind::TextEdit, 0, "anna"}, {DG::ItemKind::PasswordEdit, 0, "secret"}}, {}, ok});
    std::wstring user;
    std::wstring password;
    EXPECT_TRUE(m_addon->DoGetCredentialsForRealm(L"proxy", WebAuthenticator::TLastError{}, user, password));
    EXPECT_EQ(user, L"anna");
    EXPECT_EQ(password, L"secret");
    // Exactly two dialogs: one refused for the missing name, one accepted.
    EXPECT_EQ(DG::DialogScript::Shown().size(), 2u);

    DG::DialogScript::Expect({"", {}, {}, LocalizationManager::Get(LocalizedStringCode::STR_CANCEL)});
    EXPECT_FALSE(m_addon->DoGetCredentialsForRealm(L"proxy", WebAuthenticator::TLastError{}, user, password));
}

} // namespace

namespace {

using HostRuntime::ProcessWindowCall;

TEST_F(AddonTest, ProgressCommandsBecomeProcessWindowCalls)
{
    // The interface state is shared by the whole process, so what earlier tests recorded has to be
    // cleared first.
    HostRuntime::Interface() = {};
    CProgressWindowBase& window = *m_addon->GetProgressWindow();
    window.Show(L"Importing", 2);
    window.NewProgressPhase(L"Reading");
    // 50 of 100 is half, and the phase was opened with 1000 steps, so the recorded value is 500.
    window.SetProgressValue(50, 100, 0);
    window.Hide();
    EXPECT_THAT(HostRuntime::Interface().processWindow,
        ElementsAre(ProcessWindowCall{"open", "Importing", 2}, ProcessWindowCall{"phase", "Reading", 1000},
            ProcessWindowCall{"value", "", 500}, ProcessWindowCall{"close", "", 0}));
    EXPECT_EQ(window.Result(), 0);
    ACProgressWindow other(nullptr, *m_addon);
    // The window answers false when it is asked to handle a command for a window other than
    // itself.
    EXPECT_FALSE(window.HandleProgressWindowCommand(other, ProgressWindowHandler::EHide));
}

// The add-on in a host that keeps no records, as korvex-host runs it.
class AddonWithoutRecordsTest : public AddonTest {
protected:
    // Takes the place of AddonTest::SetUp without calling it, because keepRecords must be off when
    // the host starts and StartWith starts it.
    void SetUp() override
    {
        HostRuntime::HostOptions options;
        options.keepRecords = false;
        StartWith({"KorvexTestAddon"}, options);
    }
};

// With no records the return values are the evidence that the commands work. Three rounds show
// that a window which was hidden can be shown again.
TEST_F(AddonWithoutRecordsTest, ProgressCommandsWorkWithoutARecordOfThem)
{
    HostRuntime::Interface() = {};
    CProgressWindowBase& window = *m_addon->GetProgressWindow();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(window.Show(L"Importing", 2), 0);
        EXPECT_EQ(window.NewProgressPhase(L"Reading"), 0);
        EXPECT_TRUE(window.SetProgressValue(50, 100, 0));
        EXPECT_EQ(window.Hide(), 0);
    }
    EXPECT_THAT(HostRuntime::Interface().processWindow, testing::IsEmpty());
    // The window still knows that it is closed although nothing was recorded: a phase after the
    // last Hide gives an error and not 0.
    EXPECT_NE(window.NewProgressPhase(L"After the close"), 0) << "the closed window still refuses a phase";
}

// A box, the click that answers the question if one comes, and the zooms the host must have
// recorded afterwards.
struct ZoomCase {
    const char* name;
    TACBoundingBox box;
    const char* answer; // the button clicked; null: no question
    std::vector<Host::ZoomBox> zooms;
};

// Makes a box from two opposite corners. The heights 0 and 5 give it a depth, which a zoom, having
// x and y only, does not show.
TACBoundingBox Box(double x0, double y0, double x1, double y1)
{
    TACBoundingBox box;
    box.AddPoint({x0, y0, 0}, 0).AddPoint({x1, y1, 5}, 0);
    return box;
}

TEST_F(AddonTest, ABoxOutsideTheZoomAsksBeforeZooming)
{
    // The rows keep pointers into these two strings, so they must be named variables that live as
    // long as the rows.
    const std::string yes = LocalizationManager::Get(LocalizedStringCode::STR_YES);
    const std::string no = LocalizationManager::Get(LocalizedStringCode::STR_NO);
    const std::vector<ZoomCase> cases = {
        {"empty", TACBoundingBox{}, nullptr, {}},
        {"inside", Box(1, 1, 9, 9), nullptr, {}},
        {"outside, No", Box(-5, 1, 9, 20), no.c_str(), {}},
        {"outside, Yes", Box(-5, 1, 9, 20), yes.c_str(), {{-5, 1, 9, 20}}},
    };
    for (const ZoomCase& c : cases) {
        HostRuntime::Interface() = {};
        DG::DialogScript::Reset();
        if (c.answer != nullptr)
            DG::DialogScript::Expect({"", {}, {}, c.answer});
        // Declining is no error: NoError comes back for the empty box, the box inside, and both
        // answers. The rows differ in the number of dialogs and in the recorded zooms.
        EXPECT_EQ(CACUtils::ZoomToBox(c.box), NoError) << c.name;
        EXPECT_EQ(DG::DialogScript::Shown().size(), c.answer != nullptr ? 1u : 0u) << c.name;
        EXPECT_EQ(HostRuntime::Interface().zooms, c.zooms) << c.name;
    }
}

TEST_F(AddonTest, PlacingChoosesTheArrowFirst)
{
    HostRuntime::Interface() = {};
    std::thread worker([this]() { m_addon->PlaceDocumentLater(new CACDocument(L"drawing")); });
    worker.join();
    Platform::HostLoop::RunUntil([this]() { return !m_calls.empty(); }, std::chrono::seconds(5));
    // Exactly one tool change, to 0, for one placed document.
    EXPECT_EQ(HostRuntime::Interface().toolChanges, std::vector<Int32>{0});
}

} // namespace

namespace {

// The add-on's return value (answer) and the existence of the target file (copied) are separate
// fields because they can differ: a saved project without an rrf file gives a warning and true,
// yet copies nothing.
struct RrfCase {
    const char* name;
    bool saved;
    bool rrfExists;
    std::optional<std::string> choice; // the file dialog's answer; nullopt: cancel
    bool expectDialog;
    bool warning;
    bool answer;
    bool copied;
};

// The source is the file beside the project with the same base name, house.rrf for house.pln. It
// is looked for before the user is asked, so the file dialog appears only in the rows where it
// exists. Cancelling and a failing copy both give false without a message.
TEST_F(AddonTest, TheRrfExportCopiesTheProjectsRrfFileWhereTheUserSays)
{
    const std::filesystem::path folder = std::filesystem::path(std::getenv("KORVEX_PROGRAMDATA")) / "rrf";
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "copy.rrf").string();
    const std::vector<RrfCase> cases = {
        {"unsaved", false, false, std::nullopt, false, true, false, false},
        {"saved, no rrf file", true, false, std::nullopt, false, true, true, false},
        {"saved, copied", true, true, target, true, false, true, true},
        {"saved, cancelled", true, true, std::nullopt, true, false, false, false},
        {"saved, the copy fails", true, true, (folder / "missing" / "copy.rrf").string(), true, false, false, false},
    };
    for (const RrfCase& c : cases) {
        // Both files go before each row, or a copy made by an earlier row would pass for one made
        // by this row.
        std::filesystem::remove(target);
        std::filesystem::remove(folder / "house.rrf");
        if (c.rrfExists)
            std::ofstream(folder / "house.rrf") << "rrf";
        // Only the location is set; house.pln itself is not created, and the rows show that the
        // export does without it.
        Host().GetProject().SetFileLocation(c.saved ? std::optional<std::string>((folder / "house.pln").string()) : std::nullopt);
        m_host->UserInterface()->Clear();
        DG::FileDialog::Reset();
        // The warning needs its answer queued beforehand, as the export shows it while it runs.
        if (c.warning)
            m_host->UserInterface()->QueueAnswer(Platform::DialogAnswer::Ok);
        if (c.expectDialog)
            DG::FileDialog::ExpectChoice(c.choice);
        EXPECT_EQ(m_addon->DoVelmoraExportRRFFile(), c.answer) << c.name;
        EXPECT_EQ(m_host->UserInterface()->Messages().size(), c.warning ? 1u : 0u) << c.name;
        const std::vector<DG::ShownFileDialog> shown = DG::FileDialog::Shown();
        ASSERT_EQ(shown.size(), c.expectDialog ? 1u : 0u) << c.name;
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].type, 4);
            EXPECT_EQ(shown[0].extensions, std::vector<std::string>{"rrf"});
        }
        // In the row with the failing copy the user picks a path in a folder that does not exist,
        // so the usual target stays absent as well.
        EXPECT_EQ(std::filesystem::exists(target), c.copied) << c.name;
    }
}

} // namespace

namespace {

// The three creation calls hand back the step's own result, so the worker waits in each of them
// until the main thread has run the step. This is the reverse of PlaceDocumentLater.
TEST_F(AddonTest, WithoutItsOwnModuleIdDeferredStepsRunOnTheMainThreadInOrder)
{
    // Set before the worker starts, so its first call already finds the module without an id.
    ToolsModule::Module().ownModuleId.localId = 0;
    bool parsed = false, mesh = false, attributes = false;
    bool done = false;
    std::thread worker([&]() {
        parsed = m_addon->CreateParsedDocumentsInMainThread(nullptr, nullptr, nullptr);
        mesh = m_addon->CreateMeshInMainThread(nullptr, nullptr, nullptr, true);
        attributes = m_addon->CreateAttributesInMainThread(nullptr, nullptr, nullptr);
        done = true;
    });
    // The loop has to run before join: joining first would leave the worker waiting for steps that
    // this thread alone can run. The condition may read m_calls without a lock, as the steps that
    // fill it run on this thread too.
    Platform::HostLoop::RunUntil([&]() { return m_calls.size() == 3; }, std::chrono::seconds(10));
    worker.join();
    // Read after join, when the worker has written its results; three recorded calls alone would
    // not prove that it had got the last answer back.
    EXPECT_TRUE(done && parsed && mesh && attributes);
    EXPECT_THAT(m_calls, ElementsAre("parsed", "mesh", "attributes"));
}

} // namespace
