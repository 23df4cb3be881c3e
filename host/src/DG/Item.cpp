/*
 * Enters an item in its panel's list on construction and takes it out on destruction, so the panel
 * must outlive its items.
 */
#include "DG/Item.h"

#include "DG/Panel.h"

namespace DG {

Item::Item(Panel& panel, const Rect& rect, ItemKind kind) : m_panel(panel), m_kind(kind), m_rect(rect)
{
    m_panel.AddItem(this);
}

Item::~Item()
{
    m_panel.RemoveItem(this);
}

void Item::Move(short x, short y)
{
    // The size is read before the rectangle is replaced, so a move keeps it.
    const short width = m_rect.GetWidth();
    const short height = m_rect.GetHeight();
    m_rect = Rect{x, y, static_cast<short>(x + width), static_cast<short>(y + height)};
}

} // namespace DG
