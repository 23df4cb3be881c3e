#pragma once
// The add-ons' modal question (350 x 210): a picture, a header, the question
// text, an optional check box and a row of buttons, each button 96 wide and
// separated from the next by a 10-wide spacer. Each button carries the value that
// the dialog answers when it is pressed; closing the dialog otherwise answers -1.
#include <memory>
#include <vector>

#include "DG/Button.h"
#include "DG/ModalDialog.h"
#include "DG/TextItems.h"
#include "GS/UniString.h"

struct ValuedButton {
    GS::UniString text;
    int value = 0;
};

class QuestionDialog : public DG::ModalDialog, private DG::ButtonItemObserver {
public:
    static constexpr short kWidth = 350;
    static constexpr short kHeight = 210;
    static constexpr short kButtonWidth = 96;
    static constexpr short kSpacerWidth = 10;
    static constexpr DG::Color kSpacerColor{0xF1, 0xF1, 0xF1};
    static constexpr int kClosed = -1;

    struct Content {
        GS::UniString title;
        GS::UniString header;
        GS::UniString text;
        GS::UniString picture; // the picture's file name
        std::vector<ValuedButton> buttons;
        GS::UniString checkBox; // empty: no check box
    };

    explicit QuestionDialog(const Content& content);
    ~QuestionDialog() override;

    // Shows the dialog: the pressed button's value, or kClosed.
    int Ask();
    // The check box's state; false without one or when the dialog was closed.
    bool IsChecked() const;

private:
    void ButtonClicked(const DG::ButtonClickEvent& event) override;
    void AddButtonRow(const std::vector<ValuedButton>& buttons);

    DG::UserItem m_picture;
    DG::LeftText m_header;
    DG::LeftText m_text;
    std::unique_ptr<DG::CheckBox> m_checkBox;
    std::vector<std::unique_ptr<DG::Button>> m_buttons;
    std::vector<std::unique_ptr<DG::UserItem>> m_spacers;
    std::vector<int> m_values;
    int m_answer = kClosed;
};
