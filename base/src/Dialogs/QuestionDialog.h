#pragma once
// The add-ons' one modal dialog for questions, alerts and logins, built in code:
// a header, the message (a static text, or a scrolling edit for long messages),
// an optional check box row and a band of buttons on the right. The buttons are
// made when it runs, by the button set, after any the caller added; a click
// answers the button's value, the close box -1.
#include <memory>
#include <string>

#include "Config/LocalizedStringCode.h"
#include "DG/Button.h"
#include "DG/ModalDialog.h"
#include "DG/TextItems.h"

class CardLayout;
class DockLayout;
class FlowLayout;
class ValuedButton;

class QuestionDialog : public DG::ModalDialog, public DG::ButtonItemObserver {
public:
    // OwnButtons: no set; the caller adds its buttons with AddButton.
    enum Buttons { OwnButtons = -1, OkOnly = 0, YesNo = 1, YesNoCancel = 2, OkCancel = 3 };

    QuestionDialog();
    ~QuestionDialog() override;

    // Lays out, shows the dialog and answers the clicked button's value, or -1.
    int Run();
    // The window icon from the image file in the module folder's "Graphics"; an
    // icon that cannot be found is left out silently.
    void SetIconFromFile(const std::string& fileName);
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    // Appends a button that answers `value` to the button row, followed by its
    // 10-wide gap; before Run.
    ValuedButton* AddButton(LocalizedStringCode text, int value);

    // How many lines a message counts as; above 11 it goes into the scrolling edit.
    static int MessageLineMeasure(const std::wstring& text);

    int hideHeader = 1;
    int buttons = OkOnly;
    int result = -2;

    DG::LeftText* headerText = nullptr;
    DG::LeftText* messageText = nullptr;
    DG::MultiLineEdit* messageEdit = nullptr;
    DG::CheckBox* checkBox = nullptr;
    DG::LeftText* checkLabel = nullptr;

protected:
    DG::UserItem* CreateBackgroundItem(DG::Color color);
    ValuedButton* CreateButton(const std::wstring& text, int value);
    ValuedButton* CreateButton(LocalizedStringCode text, int value);
    void AddButtons();

    // Not owned: the root owns the whole tree.
    DockLayout* checkRow = nullptr;
    FlowLayout* buttonRow = nullptr;
    CardLayout* messageCard = nullptr;
    FlowLayout* contentFlow = nullptr;
    std::unique_ptr<DockLayout> root;

private:
    void BuildLayout();
};

class InputDialog : public QuestionDialog {
public:
    InputDialog();
    ~InputDialog() override;

    GS::UniString GetUserName() const { return userEdit->GetText(); }
    GS::UniString GetPassword() const { return passwordEdit->GetText(); }

private:
    void AddInputs();

    DG::LeftText* userLabel = nullptr;
    DG::LeftText* passwordLabel = nullptr;
    DG::TextEdit* userEdit = nullptr;
    DG::PasswordEdit* passwordEdit = nullptr;
};

// Yes: true.
bool ShowQuestionDialog(LocalizedStringCode text, LocalizedStringCode title);
void ShowAlertDialog(const GS::UniString& message, const GS::UniString& title);
// OK: true, and the outputs are written; else they stay as they were.
bool ShowInputDialog(const GS::UniString& message, LocalizedStringCode title, GS::UniString& userName,
    GS::UniString& password);
