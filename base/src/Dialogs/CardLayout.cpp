/*
 * Switches between stacked children by visibility, with m_current as the only state; SetBounds
 * applies the same choice again to every card.
 */
#include "Dialogs/CardLayout.h"

void CardLayout::SetCurrent(int index)
{
    if (index >= static_cast<int>(Children().size()))
        return;
    // A negative index gets this far, hides the current card and leaves none shown.
    if (IsCard(m_current) && m_current != index)
        Children()[m_current]->SetVisible(false);
    m_current = index;
    if (IsCard(m_current))
        Children()[m_current]->SetVisible(true);
}

DG::Point CardLayout::GetPreferredSize()
{
    return IsCard(m_current) ? Children()[m_current]->GetPreferredSize() : DG::Point{};
}

void CardLayout::SetBounds(int x, int y, int width, int height)
{
    for (int index = 0; index < static_cast<int>(Children().size()); ++index) {
        Layoutable& card = *Children()[index];
        if (index == m_current) {
            card.SetVisible(true);
            card.SetBounds(x, y, width, height);
        } else {
            // Hidden cards get the rectangle too, so SetCurrent can show one without a new layout
            // pass.
            card.SetBounds(x, y, width, height);
            card.SetVisible(false);
        }
    }
}
