/*
 * Holds the children of a layout and passes visibility down the tree. Placing the children is left
 * to derived classes. A layout's own flag is combined with its parent's on the way down, so a
 * layout hidden by itself stays hidden when the parent is shown.
 */
#include "Dialogs/Layout.h"

#include "Dialogs/LayoutableItem.h"

Layout::~Layout()
{
    // The qualified call names this class's version, since the derived part is already destroyed
    // here.
    Layout::Clear();
}

Layout& Layout::Add(DG::Item* item, int position, DG::Point preferredSize)
{
    if (item != nullptr)
        AddLayoutable(new LayoutableItem(item, preferredSize), position);
    return *this;
}

Layout& Layout::AddLayoutable(Layoutable* child, int)
{
    // The pointer is owned from here on; the position is ignored at this level.
    m_children.emplace_back(child);
    return *this;
}

void Layout::Clear()
{
    m_children.clear();
}

bool Layout::IsVisible()
{
    for (const std::unique_ptr<Layoutable>& child : m_children)
        if (child->IsVisible())
            return true;
    return false;
}

void Layout::SetVisible(bool visible)
{
    m_visible = visible;
    UpdateVisibility(visible);
}

void Layout::UpdateVisibility(bool parentVisible)
{
    for (const std::unique_ptr<Layoutable>& child : m_children)
        child->UpdateVisibility(parentVisible && m_visible);
}

bool Layout::GetChildren(std::vector<Layoutable*>& children)
{
    children.clear();
    for (const std::unique_ptr<Layoutable>& child : m_children)
        children.push_back(child.get());
    return !children.empty();
}

std::vector<Layoutable*> Layout::VisibleChildren()
{
    std::vector<Layoutable*> visible;
    for (const std::unique_ptr<Layoutable>& child : m_children)
        if (child->IsVisible())
            visible.push_back(child.get());
    return visible;
}
