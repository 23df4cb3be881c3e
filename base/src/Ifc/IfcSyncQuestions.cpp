/*
 * Builds the two synchronisation questions on one shared dialog layout and turns the pressed
 * button into an enum answer. Each Ask function makes its own QuestionDialog, lets Fill set it up
 * and runs it, so no state outlives a question.
 */
#include "Ifc/IfcSyncQuestions.h"

#include "Dialogs/LocalizedText.h"
#include "Dialogs/QuestionDialog.h"

namespace KorvexBase {

namespace {

constexpr int kDesyncButton = 0;
constexpr int kSecondButton = 1;

// Fills the question: title and header, the text, the picture and the buttons
// "desync" (0) and `second` (1); `checkBox` names the check box, none when absent.
void Fill(QuestionDialog& dialog, LocalizedStringCode text, LocalizedStringCode second,
    const LocalizedStringCode* checkBox = nullptr)
{
    const GS::UniString title = GetLocalizedUniString(LocalizedStringCode::STR_IFC_SYNC_TITLE);
    dialog.SetTitle(title);
    dialog.headerText->SetText(title);
    dialog.hideHeader = 0;
    dialog.messageText->SetText(GetLocalizedUniString(text));
    // The edit control repeats the message by reading it back from the text control, so this line
    // has to follow the one that sets it.
    dialog.messageEdit->SetText(dialog.messageText->GetText());
    dialog.SetIconFromFile("korvex_icon.png");
    if (checkBox != nullptr)
        dialog.checkLabel->SetText(GetLocalizedUniString(*checkBox));
    dialog.buttons = QuestionDialog::OwnButtons;
    dialog.AddButton(LocalizedStringCode::STR_DESYNC, kDesyncButton);
    dialog.AddButton(second, kSecondButton);
}

} // namespace

CustomizedAnswer AskCustomizedProperty()
{
    QuestionDialog dialog;
    Fill(dialog, LocalizedStringCode::STR_CUSTOMIZED_IFC_PROPERTY_DETECTED_QUESTION, LocalizedStringCode::STR_KEEP_SYNCED);
    switch (dialog.Run()) {
    case kDesyncButton:
        return CustomizedAnswer::Desync;
    case kSecondButton:
        return CustomizedAnswer::KeepSynced;
    // Run gives back the number of the pressed button; a result other than 0 or 1 counts as
    // closed.
    default:
        return CustomizedAnswer::Closed;
    }
}

ConflictAnswer AskConflictingProperty(bool& remember)
{
    QuestionDialog dialog;
    const LocalizedStringCode checkBox = LocalizedStringCode::STR_IFC_REMEMBER_OPTION;
    Fill(dialog, LocalizedStringCode::STR_DECTED_CUSTOMIZED_IFC_PROPERTY_QUESTION, LocalizedStringCode::STR_DERIVE, &checkBox);
    const int answer = dialog.Run();
    // A negative answer means no button was pressed, so a ticked check box is then ignored.
    remember = answer >= 0 && dialog.checkBox->IsChecked();
    switch (answer) {
    case kDesyncButton:
        return ConflictAnswer::Desync;
    case kSecondButton:
        return ConflictAnswer::Derive;
    default:
        return ConflictAnswer::Closed;
    }
}

} // namespace KorvexBase
