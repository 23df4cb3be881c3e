/*
 * Keeps a button's list of observers and passes clicks on to them.
 */
#include "DG/Button.h"

#include <algorithm>

namespace DG {

Button::Button(Panel& panel, const Rect& rect, int, int) : Item(panel, rect, ItemKind::Button) {}

void Button::Detach(ButtonItemObserver& observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), &observer), m_observers.end());
}

void Button::Click()
{
    // Loops over a copy, so an observer may attach or detach during its callback without
    // invalidating the iteration.
    const std::vector<ButtonItemObserver*> observers = m_observers;
    for (ButtonItemObserver* observer : observers)
        observer->ButtonClicked(ButtonClickEvent{this});
}

} // namespace DG
