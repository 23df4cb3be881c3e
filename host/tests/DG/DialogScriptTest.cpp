/*
 * Checks how a scripted answer drives a modal dialog and what is reported when the answer does not
 * fit. Each test queues an answer with Expect, builds a LoginDialog and calls Invoke, then reads
 * the outcome from the dialog's items, Failures and Shown. The script is state shared by the whole
 * process, so the fixture resets it around each test, and loops over rows reset it per row.
 */
#include <gmock/gmock.h>

#include "DG/Button.h"
#include "DG/DialogScript.h"
#include "DG/ModalDialog.h"
#include "DG/TextItems.h"
#include "GS/MainThreadCheck.h"
#include "support/ScopedMainThread.h"

using testing::ElementsAre;

namespace {

// A login dialog: a user edit, a password edit, a check box, OK and a button that
// does not close the dialog.
class LoginDialog : public DG::ModalDialog, public DG::ButtonItemObserver {
public:
    LoginDialog()
        : DG::ModalDialog(DG::Rect{0, 0, 300, 200}), m_user(*this, {}), m_password(*this, {}), m_remember(*this, {}),
          m_ok(*this, {}), m_help(*this, {})
    {
        SetTitle(GS::UniString::FromUtf8("Login"));
        m_ok.SetText(GS::UniString::FromUtf8("OK"));
        m_help.SetText(GS::UniString::FromUtf8("Help"));
        // Both buttons report to the dialog itself, so ButtonClicked has to tell them apart by
        // their source.
        m_ok.Attach(*this);
        m_help.Attach(*this);
        ShowAllItems();
    }

    void ButtonClicked(const DG::ButtonClickEvent& event) override
    {
        // A click on Help posts no close request and leaves the dialog open, which the "stayed
        // open" cases below rely on.
        if (event.GetSource() == &m_ok)
            PostCloseRequest(Accept);
    }

    // The items are public so that tests can read them after Invoke. The script finds them by kind
    // and an index from 0 within that kind: m_user is text edit 0 and m_password is password edit
    // 0.
    DG::TextEdit m_user;
    DG::PasswordEdit m_password;
    DG::CheckBox m_remember;
    DG::Button m_ok;
    DG::Button m_help;
};

class DialogScriptTest : public testing::Test {
protected:
    DialogScriptTest() { DG::DialogScript::Reset(); }
    ~DialogScriptTest() override { DG::DialogScript::Reset(); }

    // As a member it is built before the constructor's Reset and destroyed after the destructor's,
    // so it covers the whole test.
    korvex::test::ScopedMainThread mainThread;
};

} // namespace

TEST_F(DialogScriptTest, TheAnswerTypesChecksAndClicks)
{
    // The parts are the title to expect, the texts to type, the check boxes to set and the button
    // to click. The password holds a two-byte UTF-8 character, so a conversion that loses
    // non-ASCII text would show.
    DG::DialogScript::Expect({"Login", {{DG::ItemKind::TextEdit, 0, "alice"}, {DG::ItemKind::PasswordEdit, 0, "s\xc3\xa9same"}},
        {{0, true}}, "OK"});
    LoginDialog dialog;
    EXPECT_TRUE(dialog.Invoke());
    EXPECT_EQ(dialog.m_user.GetText().ToUtf8(), "alice");
    EXPECT_EQ(dialog.m_password.GetText().ToUtf8(), "s\xc3\xa9same");
    EXPECT_TRUE(dialog.m_remember.IsChecked());
    EXPECT_TRUE(DG::DialogScript::Failures().empty());
    // Asserted rather than expected, because the next line indexes the first entry. The five items
    // are two edits, the check box and two buttons.
    ASSERT_EQ(DG::DialogScript::Shown().size(), 1u);
    EXPECT_EQ(DG::DialogScript::Shown()[0].items.size(), 5u);
}

TEST_F(DialogScriptTest, FailingAnswersCancelTheDialogAndSayWhy)
{
    // Each row breaks one part of the answer. Index 1 fails for both the text edit and the check
    // box, since the dialog has one of each, at index 0; the password edit does not count as a
    // text edit.
    const struct {
        DG::ScriptedAnswer answer;
        const char* failure;
    } rows[] = {
        {{"Logout", {}, {}, "OK"}, "was shown where a dialog titled \"Logout\" was expected"},
        {{"", {}, {}, "Cancel"}, "has no button \"Cancel\""},
        {{"", {}, {}, "Help"}, "stayed open after \"Help\" was clicked"},
        {{"", {{DG::ItemKind::TextEdit, 1, "bob"}}, {}, "OK"}, "has no item to type \"bob\" into"},
        {{"", {}, {{1, true}}, "OK"}, "has no check box 1"},
    };
    for (const auto& row : rows) {
        // Without this, failures of earlier rows would still be listed and ElementsAre, which
        // wants exactly one, would fail.
        DG::DialogScript::Reset();
        DG::DialogScript::Expect(row.answer);
        LoginDialog dialog;
        EXPECT_FALSE(dialog.Invoke()) << row.failure;
        // The row holds the middle of the message; for the last row the whole reads: Modal dialog
        // "Login" has no check box 1; it was cancelled.
        EXPECT_THAT(DG::DialogScript::Failures(), ElementsAre(std::string("Modal dialog \"Login\" ") + row.failure + "; it was cancelled"));
    }
}

TEST_F(DialogScriptTest, TheCloseBoxCancelsWithoutAFailure)
{
    DG::DialogScript::Expect({"Login", {}, {}, ""});
    LoginDialog dialog;
    EXPECT_FALSE(dialog.Invoke());
    // Closing by the close box is a legitimate scripted outcome: it is recorded as shown and not
    // accepted, but not as a failure.
    EXPECT_TRUE(DG::DialogScript::Failures().empty());
    EXPECT_FALSE(DG::DialogScript::Shown()[0].accepted);
}

TEST_F(DialogScriptTest, EnterClicksTheDefaultButtonAndEscTheCancelButton)
{
    struct Row {
        const char* why;
        bool withDefault;
        bool withCancel;
        const char* key;
        bool accepted;
        std::vector<std::string> failures;
    };
    const Row rows[] = {
        {"Enter clicks the default button", true, false, DG::EnterKey, true, {}},
        {"Esc clicks the cancel button, which does not close this dialog", true, true, DG::EscapeKey, false,
            {"Modal dialog \"Login\" stayed open after \"{Esc}\" was clicked; it was cancelled"}},
        {"Esc without a cancel button closes the window", true, false, DG::EscapeKey, false, {}},
        {"Enter without a default button is a failure", false, false, DG::EnterKey, false,
            {"Modal dialog \"Login\" has no default button for Enter; it was cancelled"}},
    };
    for (const Row& row : rows) {
        DG::DialogScript::Reset();
        DG::DialogScript::Expect({"Login", {}, {}, row.key});
        LoginDialog dialog;
        // OK closes the dialog and Help does not, so the choice of these two buttons decides
        // whether a key ends in acceptance or in a "stayed open" failure.
        if (row.withDefault)
            dialog.SetDefaultButton(&dialog.m_ok);
        if (row.withCancel)
            dialog.SetCancelButton(&dialog.m_help);
        EXPECT_EQ(dialog.Invoke(), row.accepted) << row.why;
        EXPECT_EQ(DG::DialogScript::Failures(), row.failures) << row.why;
        ASSERT_EQ(DG::DialogScript::Shown().size(), 1u) << row.why;
        EXPECT_EQ(DG::DialogScript::Shown()[0].defaultButton, row.withDefault ? "OK" : "") << row.why;
        EXPECT_EQ(DG::DialogScript::Shown()[0].cancelButton, row.withCancel ? "Help" : "") << row.why;
    }
}

TEST_F(DialogScriptTest, ADialogOffTheMainThreadIsAViolation)
{
    // Violations are kept outside the fixture, so they are cleared here to see just this test's
    // own, and again at the end to leave none behind.
    GS::MainThreadCheck::ClearViolations();
    // Starts as true so that the check below proves Invoke answered false on the other thread.
    bool accepted = true;
    std::thread other([&accepted]() {
        LoginDialog dialog;
        accepted = dialog.Invoke();
    });
    // The thread writes accepted through a reference; joining first makes reading it well defined.
    other.join();
    EXPECT_FALSE(accepted);
    EXPECT_THAT(GS::MainThreadCheck::Violations(), ElementsAre("DG::ModalDialog::Invoke called from a thread other than the main thread"));
    GS::MainThreadCheck::ClearViolations();
}
