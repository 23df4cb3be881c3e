/*
 * Builds a modal dialog as a tree of layouts, runs it and turns the clicked button into an integer
 * answer. The constructor creates the items and the tree; the caller then fills in texts and
 * button set, and Run adds the buttons, picks the message card, places everything and waits in
 * Invoke. A click stores the button's value in result before asking for the close, and Run hands
 * that value back. Texts and button set must be in place before Run, which reads them. The free
 * functions at the end wrap this sequence for a question, an alert and a login.
 */
#include "Dialogs/QuestionDialog.h"

#include <filesystem>

#include "Config/LocalizationManager.h"
#include "Dialogs/AlignLayout.h"
#include "Dialogs/CardLayout.h"
#include "Dialogs/DockLayout.h"
#include "Dialogs/FlowLayout.h"
#include "Dialogs/LocalizedText.h"
#include "Dialogs/ValuedButton.h"
#include "Library/utils.h"

namespace {

constexpr DG::Color kBackground{240, 240, 240};
constexpr DG::Color kButtonGap{241, 241, 241};
constexpr DG::Color kHeaderTextColor{128, 128, 128};
constexpr DG::Point kNoSize{0, 0};
constexpr DG::Point kButtonSize{96, 0};
constexpr DG::Point kButtonGapSize{10, 0};
constexpr DG::Point kInputSize{0, 20};
constexpr int kLongMessage = 11;
constexpr short kInputDialogHeight = 220;

DG::LeftText* NewText(DG::Panel& panel, int frame, int verticalAlignment, const DG::Color* background)
{
    auto* text = new DG::LeftText(panel, DG::Rect{}, frame, verticalAlignment, 0);
    if (background != nullptr)
        text->SetBackgroundColor(*background);
    return text;
}

} // namespace

QuestionDialog::QuestionDialog() : DG::ModalDialog(DG::Rect{0, 0, 350, 210}, 0, 0, 0, API_Guid{})
{
    BuildLayout();
}

QuestionDialog::~QuestionDialog()
{
    // Deletes the items while the dialog they were created on still exists. InputDialog's items
    // hang in contentFlow, so they go here too.
    root.reset();
}

DG::UserItem* QuestionDialog::CreateBackgroundItem(DG::Color color)
{
    // The filler belongs to nobody until it is added to a layout, which then owns it.
    auto* filler = new DG::UserItem(*this, DG::Rect{}, 0, 0);
    filler->SetBackgroundColor(color);
    return filler;
}

ValuedButton* QuestionDialog::CreateButton(const std::wstring& text, int value)
{
    auto* button = new ValuedButton(*this, value);
    // Without the attachment a click would not reach ButtonClicked.
    button->Attach(*this);
    button->SetText(GS::UniString::FromWide(text));
    return button;
}

ValuedButton* QuestionDialog::CreateButton(LocalizedStringCode text, int value)
{
    return CreateButton(LocalizationManager::GetW(text), value);
}

void QuestionDialog::BuildLayout()
{
    headerText = NewText(*this, 0, 1024, &kBackground);
    headerText->SetTextColor(kHeaderTextColor);
    messageText = NewText(*this, 0, 0, &kBackground);
    messageEdit = new DG::MultiLineEdit(*this, DG::Rect{}, 2048, 16, 0, 128);
    checkBox = new DG::CheckBox(*this, DG::Rect{});
    checkLabel = NewText(*this, 0, 0, &kBackground);

    root = std::make_unique<DockLayout>(60, -1, 0, 48);
    auto* top = new DockLayout(10, 0, 0, 0);
    top->Add(headerText, DockCenter, {0, 30}).Add(CreateBackgroundItem(kBackground), DockLeft, kNoSize);
    root->AddLayoutable(top, DockTop);

    messageCard = new CardLayout();
    // The order matters: Run selects card 0, the static text, or card 1, the scrolling edit, by
    // number.
    messageCard->Add(messageText, 0, kNoSize).Add(messageEdit, 1, kNoSize);
    auto* align = new AlignLayout(15, 15, 50, 50);
    align->Add(checkBox, DockCenter, {15, 15});
    for (DockPosition side : {DockLeft, DockRight, DockTop, DockBottom})
        align->Add(CreateBackgroundItem(kBackground), side, kNoSize);
    checkRow = new DockLayout(20, 0, 0, 0);
    checkRow->Add(checkLabel, DockCenter, kNoSize).AddLayoutable(align, DockLeft);
    contentFlow = new FlowLayout(false, 0, 0, true);
    // The check row comes first in this flow; InputDialog appends its labels and edits after it.
    contentFlow->AddLayoutable(checkRow, 0);
    auto* content = new DockLayout(0, 0, 0, -1);
    content->AddLayoutable(messageCard, DockCenter).AddLayoutable(contentFlow, DockBottom);
    auto* centre = new DockLayout(10, 10, 10, 0);
    centre->AddLayoutable(content, DockCenter);
    for (DockPosition side : {DockLeft, DockRight, DockTop})
        centre->Add(CreateBackgroundItem(kBackground), side, kNoSize);
    root->AddLayoutable(centre, DockCenter);

    buttonRow = new FlowLayout(true, 0, 0, true);
    auto* bottom = new DockLayout(0, 9, -1, 9);
    for (DockPosition side : {DockCenter, DockTop, DockBottom})
        bottom->Add(CreateBackgroundItem(kBackground), side, kNoSize);
    bottom->AddLayoutable(buttonRow, DockRight);
    root->AddLayoutable(bottom, DockBottom);
}

ValuedButton* QuestionDialog::AddButton(LocalizedStringCode text, int value)
{
    ValuedButton* button = CreateButton(text, value);
    buttonRow->Add(button, 0, kButtonSize).Add(CreateBackgroundItem(kButtonGap), 0, kButtonGapSize);
    return button;
}

void QuestionDialog::AddButtons()
{
    // Enter answers OK and Esc Cancel.
    if (buttons == OkOnly || buttons == OkCancel)
        SetDefaultButton(AddButton(LocalizedStringCode::STR_OK, 0));
    // Yes answers 0 just as OK does, so callers test for 0 whatever the set. Neither Yes nor No
    // becomes the default button.
    if (buttons == YesNo || buttons == YesNoCancel) {
        AddButton(LocalizedStringCode::STR_YES, 0);
        AddButton(LocalizedStringCode::STR_NO, 1);
    }
    // Cancel carries -1, the same answer as the close box, so callers need not tell the two apart.
    if (buttons == YesNoCancel || buttons == OkCancel)
        SetCancelButton(AddButton(LocalizedStringCode::STR_CANCEL, -1));
}

int QuestionDialog::MessageLineMeasure(const std::wstring& text)
{
    int measure = 0;
    // Starting at -1 treats the text start like the position after a newline, so the first line is
    // measured like the later ones.
    long previous = -1;
    for (std::size_t at = text.find(L'\n'); at != std::wstring::npos; at = text.find(L'\n', at + 1)) {
        // A line of n characters adds (n + 2) / 60 + 1: 57 characters give 59 / 60 + 1 = 1, and 58
        // give 60 / 60 + 1 = 2. Text after the last newline adds nothing, so a message without a
        // newline measures 0.
        measure += static_cast<int>((static_cast<long>(at) - previous + 1) / 60 + 1);
        previous = static_cast<long>(at);
    }
    return measure;
}

int QuestionDialog::Run()
{
    // Each call appends the button set again, so a dialog object serves one run.
    AddButtons();
    // Everything is shown first and the unwanted parts are hidden afterwards; the other way round
    // they would reappear.
    ShowAllItems();
    if (hideHeader)
        headerText->Hide();
    if (checkLabel->GetText().IsEmpty())
        checkRow->SetVisible(false);
    std::vector<Layoutable*> cards;
    // The edit is chosen for a long message only if the second card exists; the children are not
    // even fetched for a short one.
    const bool scrolls = MessageLineMeasure(messageText->GetText().ToWide()) > kLongMessage &&
                         messageCard->GetChildren(cards) && cards.size() >= 2;
    messageCard->SetCurrent(scrolls ? 1 : 0);
    // Bounds are set last, when the buttons exist and the visible parts and the card are decided.
    root->SetBounds(0, 0, GetClientWidth(), GetClientHeight());
    // A true answer follows the Accept posted by ButtonClicked, so result already holds the
    // button's value; otherwise the answer is -1.
    if (Invoke())
        return result;
    result = -1;
    return result;
}

void QuestionDialog::ButtonClicked(const DG::ButtonClickEvent& event)
{
    // Clicks from buttons that carry no value are ignored and leave the dialog open.
    if (auto* button = dynamic_cast<ValuedButton*>(event.GetSource())) {
        result = button->GetValue();
        PostCloseRequest(Accept);
    }
}

void QuestionDialog::SetIconFromFile(const std::string& fileName)
{
    const std::filesystem::path file =
        std::filesystem::path(CUtils::WstringToStringUTF8(CUtils::GetModuleDirPath())) / "Graphics" / fileName;
    // With the error code overload a path that cannot be examined counts as no file instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error))
        SetIconFile(GS::UniString::FromUtf8(file.string()));
}

InputDialog::InputDialog()
{
    // The base constructor has already built the tree, so contentFlow exists here.
    AddInputs();
}

InputDialog::~InputDialog() = default;

void InputDialog::AddInputs()
{
    SetClientHeight(kInputDialogHeight);
    userLabel = NewText(*this, 0, 0, nullptr);
    userLabel->SetText(GetLocalizedUniString(LocalizedStringCode::STR_USERNAME));
    passwordLabel = NewText(*this, 0, 0, nullptr);
    passwordLabel->SetText(GetLocalizedUniString(LocalizedStringCode::STR_PASSWORD));
    userEdit = new DG::TextEdit(*this, DG::Rect{}, 0, 0, 0, 0);
    passwordEdit = new DG::PasswordEdit(*this, DG::Rect{}, 0, 0, 0, 0);
    contentFlow->Add(userLabel, 0, kInputSize)
        .Add(userEdit, 0, kInputSize)
        .Add(passwordLabel, 0, kInputSize)
        .Add(passwordEdit, 0, kInputSize);
}

namespace {

void Fill(QuestionDialog& dialog, const GS::UniString& message, const GS::UniString& title, int buttons)
{
    // The title also goes to the header, which stays hidden unless the caller clears hideHeader.
    dialog.headerText->SetText(title);
    dialog.SetTitle(title);
    // Both message items get the text, because Run decides only later which of them is shown,
    // measuring messageText.
    dialog.messageEdit->SetText(message);
    dialog.messageText->SetText(message);
    dialog.SetIconFromFile("korvex_icon.png");
    dialog.buttons = buttons;
}

} // namespace

bool ShowQuestionDialog(LocalizedStringCode text, LocalizedStringCode title)
{
    QuestionDialog dialog;
    Fill(dialog, GetLocalizedUniString(text), GetLocalizedUniString(title), QuestionDialog::YesNo);
    // No answers 1 and the close box -1, so both count as a refusal.
    return dialog.Run() == 0;
}

void ShowAlertDialog(const GS::UniString& message, const GS::UniString& title)
{
    QuestionDialog dialog;
    Fill(dialog, message, title, QuestionDialog::OkOnly);
    dialog.Run();
}

bool ShowInputDialog(const GS::UniString& message, LocalizedStringCode title, GS::UniString& userName,
    GS::UniString& password)
{
    InputDialog dialog;
    Fill(dialog, message, GetLocalizedUniString(title), QuestionDialog::OkCancel);
    if (dialog.Run() != 0)
        return false;
    // The edits die with the dialog, so their texts are taken before it goes out of scope.
    password = dialog.GetPassword();
    userName = dialog.GetUserName();
    return true;
}
