#include "Ifc/IfcSyncQuestions.h"

#include "Binding/QuestionDialog.h"
#include "Config/LocalizationManager.h"

namespace KorvexBase {

namespace {

constexpr int kDesyncButton = 0;
constexpr int kSecondButton = 1;

GS::UniString Text(LocalizedStringCode code)
{
    return GS::UniString::FromUtf8(LocalizationManager::Get(code));
}

QuestionDialog::Content Question(LocalizedStringCode text, LocalizedStringCode second)
{
    QuestionDialog::Content content;
    content.title = Text(LocalizedStringCode::STR_IFC_SYNC_TITLE);
    content.header = content.title;
    content.text = Text(text);
    content.picture = GS::UniString::FromUtf8("korvex_icon.png");
    content.buttons = {{Text(LocalizedStringCode::STR_DESYNC), kDesyncButton}, {Text(second), kSecondButton}};
    return content;
}

} // namespace

CustomizedAnswer AskCustomizedProperty()
{
    QuestionDialog dialog(
        Question(LocalizedStringCode::STR_CUSTOMIZED_IFC_PROPERTY_DETECTED_QUESTION, LocalizedStringCode::STR_KEEP_SYNCED));
    switch (dialog.Ask()) {
    case kDesyncButton:
        return CustomizedAnswer::Desync;
    case kSecondButton:
        return CustomizedAnswer::KeepSynced;
    default:
        return CustomizedAnswer::Closed;
    }
}

ConflictAnswer AskConflictingProperty(bool& remember)
{
    QuestionDialog::Content content =
        Question(LocalizedStringCode::STR_DECTED_CUSTOMIZED_IFC_PROPERTY_QUESTION, LocalizedStringCode::STR_DERIVE);
    content.checkBox = Text(LocalizedStringCode::STR_IFC_REMEMBER_OPTION);
    QuestionDialog dialog(content);
    const int answer = dialog.Ask();
    remember = dialog.IsChecked();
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
