/*
 * Keeps a panel's size and the list of items that enter and leave it by themselves.
 */
#include "DG/Panel.h"

#include <algorithm>

#include "DG/Item.h"

namespace DG {

void Panel::SetClientSize(short width, short height)
{
    m_width = width;
    m_height = height;
}

Item* Panel::FindItem(ItemKind kind, int ordinal) const
{
    // The ordinal drops only at items of the kind, so 1 skips the first match and returns the
    // second; a negative one finds nothing.
    for (Item* item : m_items)
        if (item->GetKind() == kind && ordinal-- == 0)
            return item;
    return nullptr;
}

void Panel::ShowAllItems()
{
    for (Item* item : m_items)
        item->Show();
}

void Panel::RemoveItem(Item* item)
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}

} // namespace DG
