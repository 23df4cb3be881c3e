/*
 * Checks the message boxes, questions and file dialogs of CUtils without opening a window. The
 * fixture installs a scripted user interface; a test queues the answers, calls CUtils, and then
 * reads back the requests that were recorded. Answers are used in the order they were queued, and
 * a question or save dialog with none left ends as if it had been cancelled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Library/utils.h"
#include "Platform/ScriptedUserInterface.h"

using Platform::DialogAnswer;
using Platform::DialogButtons;

namespace {

class DialogTest : public ::testing::Test {
protected:
    // m_ui is declared first and so exists before m_installed takes it; swapping the two members
    // would hand over a pointer not yet built.
    DialogTest() : m_ui(std::make_shared<Platform::ScriptedUserInterface>()), m_installed(m_ui) {}

    std::shared_ptr<Platform::ScriptedUserInterface> m_ui;
    Platform::ScopedUserInterface m_installed;
};

} // namespace

TEST_F(DialogTest, MessageBoxShowsCaptionTextAndTheIconsOfTheType)
{
    struct Case {
        int type;
        unsigned icons;
    };
    // Bit 8 asks for the warning icon and bit 2 for the information icon; the other bits used here
    // add none. 0x7A contains 8 and 2 and shows both, 0x71 contains neither and shows no icon.
    const Case cases[] = {
        {1, Platform::DialogIconNone},
        {8, Platform::DialogIconWarning},
        {12, Platform::DialogIconWarning},
        {2, Platform::DialogIconInformation},
        {10, Platform::DialogIconWarning | Platform::DialogIconInformation},
        {0x71, Platform::DialogIconNone},
        {0x7A, Platform::DialogIconWarning | Platform::DialogIconInformation},
    };
    // The address of a local is enough to see that the owner is passed on unchanged.
    int owner = 0;
    for (const Case& c : cases)
        CUtils::ShowMessageBox(&owner, L"Caption " + std::to_wstring(c.type), L"Text", c.type);

    const auto shown = m_ui->Messages();
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(cases[i].type);
        EXPECT_EQ(shown[i].owner, &owner);
        EXPECT_EQ(shown[i].caption, L"Caption " + std::to_wstring(cases[i].type));
        EXPECT_EQ(shown[i].text, L"Text");
        EXPECT_EQ(shown[i].buttons, DialogButtons::Ok);
        EXPECT_EQ(shown[i].icons, cases[i].icons);
    }
}

TEST_F(DialogTest, YesNoQuestionAnswersOneOnlyForYes)
{
    m_ui->QueueAnswer(DialogAnswer::Yes);
    m_ui->QueueAnswer(DialogAnswer::No);
    m_ui->QueueAnswer(DialogAnswer::None);
    EXPECT_EQ(CUtils::ShowYesNoAskMessageBox(nullptr, L"Question", L"Proceed?", L"Ano", L"Ne"), 1);
    EXPECT_EQ(CUtils::ShowYesNoAskMessageBox(nullptr, L"Question", L"Proceed?", L"Ano", L"Ne"), 2);
    EXPECT_EQ(CUtils::ShowYesNoAskMessageBox(nullptr, L"Question", L"Proceed?", L"Ano", L"Ne"), 2);
    // Nothing is queued for the fourth call, and it answers 2 as No and None do.
    EXPECT_EQ(CUtils::ShowYesNoAskMessageBox(nullptr, L"Question", L"Proceed?", L"Ano", L"Ne"), 2);

    const auto shown = m_ui->Messages();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].caption, L"Question");
    EXPECT_EQ(shown[0].text, L"Proceed?");
    EXPECT_EQ(shown[0].buttons, DialogButtons::YesNo);
    EXPECT_EQ(shown[0].icons, unsigned(Platform::DialogIconQuestion));
}

TEST_F(DialogTest, SaveDialogOffersTheExtensionsTypeAndAllDocuments)
{
    m_ui->QueueSavePath(std::wstring(L"/home/u/out/report.pdf"));
    EXPECT_EQ(CUtils::ShowSaveFileDialog(L"report.pdf"), L"/home/u/out/report.pdf");
    // No path is queued, so this one returns an empty text. The name has no extension either, so *
    // takes its place and the word before Document is left empty.
    EXPECT_EQ(CUtils::ShowSaveFileDialog(L"notes"), L"");

    const auto shown = m_ui->SaveDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].proposedName, L"report.pdf");
    EXPECT_EQ(shown[0].defaultExtension, L"pdf");
    EXPECT_EQ(shown[0].selectedFileType, 0);
    ASSERT_EQ(shown[0].fileTypes.size(), 2u);
    EXPECT_EQ(shown[0].fileTypes[0].displayName, L"Pdf Document (*.pdf)");
    EXPECT_EQ(shown[0].fileTypes[0].pattern, L"*.pdf");
    EXPECT_EQ(shown[0].fileTypes[1].displayName, L"All Documents (*.*)");
    EXPECT_EQ(shown[0].fileTypes[1].pattern, L"*.*");

    EXPECT_EQ(shown[1].proposedName, L"notes");
    EXPECT_EQ(shown[1].defaultExtension, L"*");
    ASSERT_EQ(shown[1].fileTypes.size(), 2u);
    EXPECT_EQ(shown[1].fileTypes[0].displayName, L" Document (*.*)");
    EXPECT_EQ(shown[1].fileTypes[0].pattern, L"*.*");
    EXPECT_EQ(shown[1].fileTypes[1].pattern, L"*.*");
}

TEST_F(DialogTest, FolderPickerOpensAtTheFolderChosenLast)
{
    std::wstring folder = L"unchanged";
    m_ui->QueueFolder(std::wstring(L"/home/u/projects"));
    // No folder stands for a cancelled picker: the call answers false and leaves folder as it was.
    m_ui->QueueFolder(std::nullopt);
    EXPECT_TRUE(CUtils::ShowDirectoryPicker(nullptr, L"Choose", folder));
    EXPECT_EQ(folder, L"/home/u/projects/");
    folder = L"unchanged";
    EXPECT_FALSE(CUtils::ShowDirectoryPicker(nullptr, L"Again", folder));
    EXPECT_EQ(folder, L"unchanged");

    const auto shown = m_ui->FolderPickers();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, L"Choose");
    EXPECT_EQ(shown[0].initialFolder, L"");
    // The folder is remembered as it was chosen, while the caller's text gets a slash at the end.
    EXPECT_EQ(shown[1].initialFolder, L"/home/u/projects");
}
