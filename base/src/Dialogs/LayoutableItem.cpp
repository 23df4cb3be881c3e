/*
 * Adapts one dialog item to the layout tree, handing bounds and visibility straight to the item.
 */
#include "Dialogs/LayoutableItem.h"

LayoutableItem::LayoutableItem(DG::Item* item, DG::Point preferredSize) : m_preferredSize(preferredSize), m_item(item) {}

LayoutableItem::~LayoutableItem() = default;

void LayoutableItem::SetBounds(int x, int y, int width, int height)
{
    // The far edges are summed in int before narrowing: x 10 with width 96 gives right 106.
    const DG::Rect rect{static_cast<short>(x), static_cast<short>(y), static_cast<short>(x + width),
        static_cast<short>(y + height)};
    if (!(m_item->GetRect() == rect))
        m_item->SetRect(rect);
}

bool LayoutableItem::IsVisible()
{
    return m_item->IsVisible();
}

void LayoutableItem::SetVisible(bool visible)
{
    m_item->SetVisibility(visible);
}

void LayoutableItem::UpdateVisibility(bool parentVisible)
{
    // No flag is kept here, so showing the parent also shows an item that was hidden by itself.
    SetVisible(parentVisible);
}

bool LayoutableItem::GetChildren(std::vector<Layoutable*>& children)
{
    children.clear();
    return false;
}
