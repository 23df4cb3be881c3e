/*
 * Exercises the replaceable dialog provider without showing a window. Requests go to a headless
 * provider, which answers as if cancelled, or to a scripted one, which answers from a queue and
 * records what it was asked. The provider and the report log are process-wide, so the tests that
 * replace them put the provider back and clear the log before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/LoginDialog.h"
#include "Platform/ScriptedLoginUserInterface.h"
#include "Platform/ScriptedUserInterface.h"
#include "Platform/UserInterface.h"

using namespace Platform;

TEST(UserInterface, CancelledAnswersFollowTheButtons)
{
    // A box with only an OK button has no negative choice, so cancelling it still answers Ok.
    EXPECT_EQ(CancelledAnswer(DialogButtons::Ok), DialogAnswer::Ok);
    EXPECT_EQ(CancelledAnswer(DialogButtons::OkCancel), DialogAnswer::Cancel);
    EXPECT_EQ(CancelledAnswer(DialogButtons::YesNo), DialogAnswer::No);
}

TEST(UserInterface, HeadlessProviderAnswersAsCancelled)
{
    HeadlessUserInterface headless;
    MessageBoxRequest question;
    question.caption = L"Question";
    question.text = L"Overwrite?";
    question.buttons = DialogButtons::YesNo;
    EXPECT_EQ(headless.ShowMessage(question), DialogAnswer::No);
    // A cancelled save dialog or folder picker gives no value, which callers must tell apart from
    // a chosen path.
    EXPECT_EQ(headless.ShowSaveDialog(SaveDialogRequest{}), std::nullopt);
    EXPECT_EQ(headless.PickFolder(FolderPickerRequest{}), std::nullopt);
}

TEST(UserInterface, InstalledProviderIsUsedAndThePreviousOneRestored)
{
    const std::shared_ptr<UserInterface> before = CurrentUserInterface();
    ASSERT_NE(before, nullptr);
    {
        auto scripted = std::make_shared<ScriptedUserInterface>();
        ScopedUserInterface installed(scripted);
        EXPECT_EQ(CurrentUserInterface(), scripted);
    }
    EXPECT_EQ(CurrentUserInterface(), before);

    // Installing null brings in a headless provider, so the current provider is still not null.
    // The call returns the provider it replaced, which is needed to restore it.
    const std::shared_ptr<UserInterface> previous = SetUserInterface(nullptr);
    EXPECT_NE(dynamic_cast<HeadlessUserInterface*>(CurrentUserInterface().get()), nullptr);
    SetUserInterface(previous);
}

TEST(UserInterface, ScriptedProviderAnswersFromItsQueueAndRecordsFromAnyThread)
{
    ScriptedUserInterface scripted;
    // Only one answer is queued. The first box takes it although Yes is not among its buttons; the
    // second finds the queue empty and gets the cancelled answer for OkCancel.
    scripted.QueueAnswer(DialogAnswer::Yes);
    MessageBoxRequest request;
    request.buttons = DialogButtons::OkCancel;
    EXPECT_EQ(scripted.ShowMessage(request), DialogAnswer::Yes);
    EXPECT_EQ(scripted.ShowMessage(request), DialogAnswer::Cancel);

    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&scripted]() {
            for (int j = 0; j < 50; ++j)
                scripted.ShowMessage(MessageBoxRequest{});
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 50 boxes each make 200, and the two boxes above make 202; a smaller number
    // would mean that a record was lost between threads.
    EXPECT_EQ(scripted.Messages().size(), 202u);

    scripted.Clear();
    EXPECT_TRUE(scripted.Messages().empty());
}

namespace {

// Shared by the tests that log through FirstLog, so each of them clears it before it starts.
std::vector<std::string> g_lines;
void FirstLog(const char* function, const std::string& line)
{
    g_lines.push_back(std::string(function) + ": " + line);
}
void SecondLog(const char*, const std::string&) {}

// A log that shows a box itself, as a logger does when it cannot write.
void LogThatShowsABox(const char* function, const std::string& line)
{
    // The line is recorded before the nested box is shown, so a second call of the log would
    // appear as a second line.
    FirstLog(function, line);
    HeadlessUserInterface().ShowMessage(MessageBoxRequest{nullptr, L"Log", L"write failed"});
}

} // namespace

TEST(UserInterface, HeadlessProviderAndLoginWindowReportToTheInstalledLog)
{
    g_lines.clear();
    // Removes whatever log is installed, since SetReportLogIfUnset accepts FirstLog only when
    // there is none.
    SetReportLog(nullptr);
    EXPECT_TRUE(SetReportLogIfUnset(&FirstLog));
    EXPECT_FALSE(SetReportLogIfUnset(&SecondLog)) << "a log installed first is kept";

    // The character U+010D must reach the log as UTF-8, the two bytes C4 8D in the expected line.
    HeadlessUserInterface().ShowMessage(MessageBoxRequest{nullptr, L"Caption", L"Text \u010d"});
    // Stays installed to the end of the test, so the login request meets a provider that has no
    // login window.
    const ScopedUserInterface headless(std::make_shared<HeadlessUserInterface>());
    EXPECT_EQ(ShowLoginDialog(LoginDialogRequest{L"Proxy login"}), std::nullopt);

    // Clearing names the log to remove. SecondLog is not the installed one, so FirstLog stays and
    // the next picker is logged; once FirstLog is cleared, the last picker adds no line.
    ClearReportLog(&SecondLog);
    HeadlessUserInterface().PickFolder(FolderPickerRequest{nullptr, L"Folder", L"/tmp"});
    ClearReportLog(&FirstLog);
    HeadlessUserInterface().PickFolder(FolderPickerRequest{});

    EXPECT_EQ(g_lines, (std::vector<std::string>{
        "Platform::HeadlessUserInterface::ShowMessage: Message box \"Caption\": Text \xc4\x8d",
        "Platform::ShowLoginDialog: Login window not available, answered as cancelled: Proxy login",
        "Platform::HeadlessUserInterface::PickFolder: Folder picker \"Folder\": /tmp",
    }));
}

// A line about a dialog is cut to a number of characters, never inside one.
TEST(UserInterface, DialogLinesAreCutToTheirLengthInCharacters)
{
    struct Case {
        std::string line;
        std::size_t length;
        std::string shown;
        const char* why;
    };
    const std::string czech = "\xc4\x8d\xc5\x99"; // two characters of two bytes each
    // The limit counts characters while the strings hold bytes. The doubled Czech text has four
    // characters in eight bytes; a limit of 3 keeps three characters, six bytes, and the suffix
    // then names the full count, 4. The suffix itself does not count towards the limit.
    const Case cases[] = {
        {"Message box", 11, "Message box", "as long as allowed"},
        {"Message box", 7, "Message... (11 characters)", "longer"},
        {czech + czech, 3, czech + "\xc4\x8d... (4 characters)", "cut after a character, not a byte"},
        {czech, 2, czech, "four bytes, two characters"},
        {"", 0, "", "empty"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(CutLine(row.line, row.length), row.shown) << row.why;
    // Also fixes MaxDialogLineLength at 200 characters.
    EXPECT_EQ(CutLine(std::string(5000, 'x'), MaxDialogLineLength), std::string(200, 'x') + "... (5000 characters)");
}

TEST(UserInterface, ABoxShownWhileReportingGoesToStandardErrorOnly)
{
    g_lines.clear();
    SetReportLog(&LogThatShowsABox);
    HeadlessUserInterface().ShowMessage(MessageBoxRequest{nullptr, L"Caption", L"Text"});
    SetReportLog(nullptr);
    // One line means that the box shown from inside the log did not call the log again; if it did,
    // the two would call each other without end.
    EXPECT_EQ(g_lines.size(), 1u);
}

TEST(UserInterface, AStrictProviderRecordsEveryDialogItHadNoAnswerFor)
{
    ScriptedLoginUserInterface scripted;
    scripted.ExpectEveryDialog(true);
    // A queued answer makes the dialog an expected one, so the first box leaves no record even in
    // strict mode.
    scripted.QueueAnswer(DialogAnswer::Yes);
    MessageBoxRequest question{nullptr, L"Question", L"Overwrite?", DialogButtons::YesNo};
    EXPECT_EQ(scripted.ShowMessage(question), DialogAnswer::Yes);
    EXPECT_TRUE(scripted.UnexpectedDialogs().empty());

    // The queue is now empty. Each dialog is still answered as cancelled in its own way, No for
    // the question and no value for the others, and is recorded in the order of the calls.
    EXPECT_EQ(scripted.ShowMessage(question), DialogAnswer::No);
    EXPECT_EQ(scripted.ShowLoginDialog(LoginDialogRequest{L"Proxy"}), std::nullopt);
    EXPECT_EQ(scripted.PickFolder(FolderPickerRequest{nullptr, L"Export to", L""}), std::nullopt);
    EXPECT_EQ(scripted.UnexpectedDialogs(), (std::vector<std::string>{
        "Message box \"Question\": Overwrite? was not expected; it was cancelled",
        "Login window \"Proxy\" was not expected; it was cancelled",
        "Folder picker \"Export to\" was not expected; it was cancelled",
    }));
}
