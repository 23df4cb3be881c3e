/*
 * Checks how the add-on behind the flat C interface calls the functions a host supplies, and what
 * it does when one is missing or declines. The scripted host functions note each call in HostCalls
 * and answer from globals that the tests set beforehand. Some requests are asynchronous: the host
 * gets an id, and the waiting call returns once a completion is reported for that id or the wait
 * is cancelled. Without a host function the library uses its own box or window, or the request
 * fails.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Addon/NativeProgressWindow.h"
#include "Addon/UndoableOperation.h"
#include "Flat/AddonCS.h"
#include "Flat/CProgressWindowCS.h"
#include "Flat/ValueCallbacks.h"
#include "Platform/HostLoop.h"
#include "Flat/FlatHostFixture.h"
#include "support/HostLoopPump.h"

namespace korvex::test {
namespace {

using FlatAddonTest = FlatHostFixture;

// What the scripted host functions answer.
int g_approval = 0;
// Shared by the alert, warning and undoable functions: true means that the host dealt with the
// call itself.
bool g_handled = false;

int Approval(const char16_t* text, const char16_t* title)
{
    HostCalls().Add("approval " + Utf8(title) + ": " + Utf8(text));
    return g_approval;
}

bool Alert(const char16_t* text, const char16_t* title)
{
    HostCalls().Add("alert " + Utf8(title) + ": " + Utf8(text));
    return g_handled;
}

bool Warning(const char16_t* text)
{
    HostCalls().Add("warning " + Utf8(text));
    return g_handled;
}

// One row of the approval table: whether the host supplies a function, what it answers, what the
// user would answer in the library's own box, the expected result and how many boxes may appear.
struct ApprovalCase {
    const char* name;
    bool given;
    int answer;
    Platform::DialogAnswer boxAnswer;
    bool expected;
    size_t boxes;
};

class FlatApprovalTest : public FlatHostFixture, public testing::WithParamInterface<ApprovalCase> {};

TEST_P(FlatApprovalTest, TheHostAnswersOrTheLibrarysOwnBoxAsks)
{
    const ApprovalCase& c = GetParam();
    g_approval = c.answer;
    Create(FlatHostFunctions{.showApproval = c.given ? Approval : nullptr});
    // In the OneIsYes and TwoIsNo rows the queued answer is the opposite of the host's, so asking
    // the box by mistake would flip the result.
    ui->QueueAnswer(c.boxAnswer);
    EXPECT_EQ(AddonBase_ShowApproval(addon, u"Title", u"Question?"), c.expected);
    EXPECT_EQ(ui->Messages().size(), c.boxes);
    if (c.given) {
        EXPECT_EQ(HostCalls().Calls(), std::vector<std::string>{"approval Title: Question?"});
    }
}

// The host's 1 means yes and 2 means no. With 0 it gives no decision: it has been called once, and
// then the box decides, just as it does without a host function.
INSTANTIATE_TEST_SUITE_P(Answers, FlatApprovalTest,
    testing::Values(ApprovalCase{"OneIsYes", true, 1, Platform::DialogAnswer::No, true, 0},
        ApprovalCase{"TwoIsNo", true, 2, Platform::DialogAnswer::Yes, false, 0},
        ApprovalCase{"ZeroAsksTheBoxYes", true, 0, Platform::DialogAnswer::Yes, true, 1},
        ApprovalCase{"ZeroAsksTheBoxNo", true, 0, Platform::DialogAnswer::No, false, 1},
        ApprovalCase{"MissingAsksTheBox", false, 0, Platform::DialogAnswer::Yes, true, 1}),
    [](const testing::TestParamInfo<ApprovalCase>& info) { return std::string(info.param.name); });

TEST_F(FlatAddonTest, AlertAndWarningFallBackToTheBoxUnlessTheHostHandledThem)
{
    struct Case {
        bool given;
        bool handled;
        size_t boxes;
    };
    // Two boxes are expected when the host does not handle the calls, one for the alert and one
    // for the warning.
    for (const Case c : {Case{true, true, 0}, Case{true, false, 2}, Case{false, false, 2}}) {
        g_handled = c.handled;
        ui->Clear();
        HostCalls().Clear();
        // Host functions are handed over in Create, so each round needs a new add-on.
        AddonBase_Delete(addon);
        Create(FlatHostFunctions{.showAlert = c.given ? Alert : nullptr, .showWarning = c.given ? Warning : nullptr});
        AddonBase_ShowAlert(addon, u"The title", u"The message");
        AddonBase_ShowWarning(addon, u"Careful");
        EXPECT_EQ(ui->Messages().size(), c.boxes);
        if (c.given) {
            EXPECT_EQ(HostCalls().Calls(), (std::vector<std::string>{"alert The title: The message", "warning Careful"}));
        }
        if (c.boxes > 0) {
            // The alert is shown before the warning, so its box is the first.
            EXPECT_EQ(ui->Messages()[0].caption, L"The title");
            EXPECT_EQ(ui->Messages()[0].text, L"The message");
        }
    }
}

// Carries the request id from the host function to the thread that completes it; 0 means that no
// request has arrived yet.
std::atomic<int> g_directoryId{0};

void ProcessFiles(const char16_t* directory, int id, KXProgressListener* listener)
{
    HostCalls().Add("process " + Utf8(directory) + (listener ? " with listener" : ""));
    // Stored after the call is noted, so a thread that sees the id can rely on the note being
    // there.
    g_directoryId = id;
}

TEST_F(FlatAddonTest, DirectoryProcessingWaitsForTheHostsCompletion)
{
    Create(FlatHostFunctions{.processFiles = ProcessFiles});
    // Must be cleared before the thread starts, or it would complete an id left over from an
    // earlier request.
    g_directoryId = 0;
    // ProcessFilesOfDirectory blocks until the completion, so the host's side needs its own
    // thread, started beforehand. Code 0 reports success, and the text becomes the result.
    std::thread host([]() {
        while (g_directoryId == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CompleteCallback_String(g_directoryId, 0, u"3 files");
    });
    std::wstring result;
    EXPECT_TRUE(AddonCS::FromHandle(addon)->ProcessFilesOfDirectory(L"/tmp/package", result, nullptr));
    host.join();
    EXPECT_EQ(result, L"3 files");
    EXPECT_EQ(HostCalls().Calls(), std::vector<std::string>{"process /tmp/package"});
    const std::string log = Log();
    EXPECT_NE(log.find("AddonCS::DoProcessFilesOfDirectory res 0"), std::string::npos) << log;
}

TEST_F(FlatAddonTest, DirectoryProcessingFailsWithoutTheHostFunctionAndWhenTheAddonGoes)
{
    Create();
    std::wstring result;
    // With no function to call there is nothing to wait for; the log shows "false" in place of a
    // completion code.
    EXPECT_FALSE(AddonCS::FromHandle(addon)->ProcessFilesOfDirectory(L"/tmp/package", result, nullptr));
    EXPECT_NE(Log().find("AddonCS::DoProcessFilesOfDirectory false"), std::string::npos);

    AddonBase_Delete(addon);
    Create(FlatHostFunctions{.processFiles = ProcessFiles});
    g_directoryId = 0;
    // The call runs on another thread, which gets its own copy of the handle and so does not read
    // the fixture's member.
    KXAddon* running = addon;
    auto processing = std::async(std::launch::async, [running]() {
        std::wstring text;
        return AddonCS::FromHandle(running)->ProcessFilesOfDirectory(L"/tmp/package", text, nullptr);
    });
    // Cancelling makes sense only once the request is pending, and the id shows that the host
    // function was reached.
    while (g_directoryId == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Deleting ends the wait with -3 first; the processing call then returns.
    Flat::CompletableBase::CancelAll(KXCompletionCancelled);
    EXPECT_FALSE(processing.get());
    EXPECT_NE(Log().find("AddonCS::DoProcessFilesOfDirectory res -3"), std::string::npos);
}

std::atomic<int> g_credentialsId{0};
std::atomic<int> g_credentialsCode{0};

void Credentials(const char16_t* resource, bool proxy, const char16_t* realm, int lastError, int id)
{
    HostCalls().Add("credentials " + Utf8(resource) + " " + Utf8(realm) + (proxy ? " proxy " : " ") +
        std::to_string(lastError));
    // The completion comes from a separate thread, as from a real host. The id is captured by
    // value because this function may have returned by then.
    std::thread([id]() { CompleteCallback_Strings(id, g_credentialsCode, u"anna", u"pässword"); }).detach();
}

TEST_F(FlatAddonTest, CredentialsComeFromTheHostAndNeverReachTheLog)
{
    Create(FlatHostFunctions{.getCredentials = Credentials});
    std::wstring user;
    std::wstring password;
    g_credentialsCode = 0;
    EXPECT_TRUE(AddonCS::FromHandle(addon)->GetCredentialsForRealm(
        L"proxy.example:3128", true, L"Corporate", WebAuthenticator::EInvalidPassword, user, password));
    EXPECT_EQ(user, L"anna");
    EXPECT_EQ(password, L"pässword");
    // The final 2 is the last error, EInvalidPassword, passed to the host as a number.
    EXPECT_EQ(HostCalls().Calls(), std::vector<std::string>{"credentials proxy.example:3128 Corporate proxy 2"});
    // The host still sends a name and password with code 1, but any use of them must be refused:
    // the code decides.
    g_credentialsCode = 1;
    EXPECT_FALSE(AddonCS::FromHandle(addon)->GetCredentialsForRealm(
        L"proxy.example:3128", true, L"Corporate", WebAuthenticator::ENoError, user, password));
    // Checked after both requests, so it covers the accepted and the refused login.
    EXPECT_EQ(Log().find("pässword"), std::string::npos);
}

TEST_F(FlatAddonTest, WithoutTheCredentialsFunctionNoLoginIsAsked)
{
    Create();
    std::wstring user;
    std::wstring password;
    EXPECT_FALSE(AddonCS::FromHandle(addon)->GetCredentialsForRealm(
        L"server", false, L"realm", WebAuthenticator::ENoError, user, password));
    // A missing function must not lead to a login dialog of the library's own.
    EXPECT_TRUE(ui->Shown().empty());
}

int HostProgress(const KXProgressRecord*, int)
{
    return 0;
}

KXProgressFunction ProgressWindow(void* mainWindow)
{
    HostCalls().Add("progress window");
    return HostProgress;
}

KXProgressFunction NoProgressWindow(void*)
{
    return nullptr;
}

TEST_F(FlatAddonTest, TheProgressWindowIsTheHostsWhenItGivesAFunctionElseTheLibrarysOwn)
{
    Create(FlatHostFunctions{.createProgressWindow = ProgressWindow});
    Start(false);
    // The type of the window tells whose it is.
    EXPECT_NE(dynamic_cast<CProgressWindowCS*>(AddonCS::FromHandle(addon)->GetProgressWindow()), nullptr);
    // Covers a host function that returns null and one that is not supplied. The cast is needed
    // because the elements of the list must share one type.
    for (const KXCreateProgressWindow function : {NoProgressWindow, static_cast<KXCreateProgressWindow>(nullptr)}) {
        AddonBase_Delete(addon);
        Create(FlatHostFunctions{.createProgressWindow = function});
        Start(false);
        EXPECT_NE(dynamic_cast<NativeProgressWindow*>(AddonCS::FromHandle(addon)->GetProgressWindow()), nullptr);
    }
}

// Notes when it is performed, which tells an operation that was run from one merely handed over.
class RecordedOperation : public UndoableOperation {
public:
    void Perform() override { HostCalls().Add("performed"); }
    std::wstring GetName() override { return L"Recorded"; }
};

KXUndoableOperation* g_takenOperation = nullptr;

// Keeps the handle so that the test can delete the operation it accepted.
bool TakeOperation(KXUndoableOperation* operation)
{
    g_takenOperation = operation;
    return g_handled;
}

TEST_F(FlatAddonTest, UndoableOperationsGoToTheHostOrRunAtOnce)
{
    Create(FlatHostFunctions{.executeUndoable = TakeOperation});
    Start(false);
    g_handled = true;
    AddonCS::FromHandle(addon)->ExecuteUndoableOperation(new RecordedOperation());
    ASSERT_NE(g_takenOperation, nullptr);
    EXPECT_TRUE(HostCalls().Calls().empty()) << "the host has it now";
    // By returning true the host took over the operation, so the test has to free it, through its
    // real type.
    delete reinterpret_cast<UndoableOperation*>(g_takenOperation);
    g_handled = false;
    // The host declines this time, so the operation must have been performed by the time the call
    // returns.
    AddonCS::FromHandle(addon)->ExecuteUndoableOperation(new RecordedOperation());
    EXPECT_EQ(HostCalls().Calls(), std::vector<std::string>{"performed"});
}

int CustomMessage(int kind, int value, void* data)
{
    HostCalls().Add("message " + std::to_string(kind) + " " + std::to_string(value));
    return 1;
}

void ProcessCompleted(KXAddon* addon)
{
    HostCalls().Add(addon ? "completed" : "completed without handle");
}

TEST_F(FlatAddonTest, CustomMessagesAndCompletionReachTheHost)
{
    Create(FlatHostFunctions{.onProcessCompleted = ProcessCompleted, .customMessage = CustomMessage});
    Start(false);
    AddonCS::FromHandle(addon)->PostUserMessage(AddonBase::EPlaceDocument, 4, nullptr);
    // The message is posted and arrives only when the loop runs. Pumping until it is there also
    // fixes the order of the two notes.
    PumpUntil([]() { return !HostCalls().Calls().empty(); });
    AddonCS::FromHandle(addon)->ProcessCompleted();
    // EPlaceDocument reaches the host as the number 11, followed by the value 4.
    EXPECT_EQ(HostCalls().Calls(), (std::vector<std::string>{"message 11 4", "completed"}));
}

TEST_F(FlatAddonTest, ANullIdleFunctionKeepsTheOneSetBefore)
{
    // Static, so that the lambda can count without a capture; only a lambda without captures
    // converts to a plain function pointer.
    static int calls = 0;
    Create(FlatHostFunctions{.idle = []() {
        ++calls;
        return false;
    }});
    AddonBase_Delete(addon);
    // This add-on supplies no idle function, so a counted call can only come from the one set by
    // the deleted add-on.
    Create();
    auto* record = new Flat::IntCallback();
    // Completed before the wait begins, yet Await is still expected to call the idle function
    // once.
    CompleteCallback_Int(record->Id(), 0);
    Flat::CompletableBase::Await(record, 0);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace korvex::test
