/*
 * Builds a fixed-size modal question from a Content record and turns the pressed button into the
 * value paired with it. The constructor lays out the items and registers the dialog as observer of
 * its own buttons. Ask then runs the dialog; a click arrives in ButtonClicked, which stores the
 * answer and requests closing. IsChecked is meant to be read after Ask, since it depends on the
 * stored answer.
 */
#include "Binding/QuestionDialog.h"

namespace {

constexpr short kMargin = 10;
constexpr short kPictureSize = 64;
constexpr short kLineHeight = 20;
constexpr short kButtonHeight = 24;
constexpr short kTextLeft = kMargin + kPictureSize + kMargin;
// The layout is stacked from the bottom edge: buttons start at 210 - 10 - 24 = 176, the check box
// at 176 - 10 - 20 = 146. The question text fills what is left, from 30 to 136.
constexpr short kButtonTop = QuestionDialog::kHeight - kMargin - kButtonHeight;
constexpr short kCheckBoxTop = kButtonTop - kMargin - kLineHeight;

DG::Rect At(short left, short top, short width, short height)
{
    return DG::Rect{left, top, static_cast<short>(left + width), static_cast<short>(top + height)};
}

} // namespace

QuestionDialog::QuestionDialog(const Content& content)
    : DG::ModalDialog(At(0, 0, kWidth, kHeight))
    , m_picture(*this, At(kMargin, kMargin, kPictureSize, kPictureSize))
    , m_header(*this, At(kTextLeft, kMargin, kWidth - kTextLeft - kMargin, kLineHeight))
    , m_text(*this, At(kTextLeft, kMargin + kLineHeight, kWidth - kTextLeft - kMargin, kCheckBoxTop - kMargin - kLineHeight - kMargin))
{
    SetTitle(content.title);
    m_picture.SetText(content.picture);
    m_header.SetText(content.header);
    m_text.SetText(content.text);
    if (!content.checkBox.IsEmpty()) {
        m_checkBox = std::make_unique<DG::CheckBox>(*this, At(kTextLeft, kCheckBoxTop, kWidth - kTextLeft - kMargin, kLineHeight));
        m_checkBox->SetText(content.checkBox);
    }
    AddButtonRow(content.buttons);
    ShowAllItems();
}

// The buttons hold a pointer to this dialog as their observer, so it is withdrawn before the
// members are destroyed.
QuestionDialog::~QuestionDialog()
{
    for (const std::unique_ptr<DG::Button>& button : m_buttons)
        button->Detach(*this);
}

// The row ends at the right margin: button, spacer, button, ...
void QuestionDialog::AddButtonRow(const std::vector<ValuedButton>& buttons)
{
    const short count = static_cast<short>(buttons.size());
    // With two buttons the row starts at 350 - 10 - 192 - 10 = 138: button to 234, spacer to 244,
    // button to 340, which is the right margin.
    short left = static_cast<short>(kWidth - kMargin - count * kButtonWidth - (count > 0 ? count - 1 : 0) * kSpacerWidth);
    for (const ValuedButton& valued : buttons) {
        if (!m_buttons.empty()) {
            m_spacers.push_back(std::make_unique<DG::UserItem>(*this, At(left, kButtonTop, kSpacerWidth, kButtonHeight)));
            m_spacers.back()->SetBackgroundColor(kSpacerColor);
            left = static_cast<short>(left + kSpacerWidth);
        }
        m_buttons.push_back(std::make_unique<DG::Button>(*this, At(left, kButtonTop, kButtonWidth, kButtonHeight)));
        m_buttons.back()->SetText(valued.text);
        m_buttons.back()->Attach(*this);
        // Kept in step with m_buttons: the same index gives a button and its value.
        m_values.push_back(valued.value);
        left = static_cast<short>(left + kButtonWidth);
    }
}

int QuestionDialog::Ask()
{
    // Clears the answer of an earlier run, so closing without a button cannot return it.
    m_answer = kClosed;
    return Invoke() ? m_answer : kClosed;
}

bool QuestionDialog::IsChecked() const
{
    return m_checkBox != nullptr && m_answer != kClosed && m_checkBox->IsChecked();
}

void QuestionDialog::ButtonClicked(const DG::ButtonClickEvent& event)
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].get() == event.GetSource()) {
            m_answer = m_values[i];
            PostCloseRequest(Accept);
        }
}
