/*
 * Places the centre child by percentages and gives the side children the margins that are left. It
 * uses DockLayout for the docked children and their visibility but replaces its sizing, which is
 * why the constructor passes zero side sizes. Visibility and preferred size depend on the centre
 * alone.
 */
#include "Dialogs/AlignLayout.h"

#include <algorithm>

AlignLayout::AlignLayout(int width, int height, int hAlignPercent, int vAlignPercent)
    : DockLayout(0, 0, 0, 0), m_width(width), m_height(height), m_hAlignPercent(hAlignPercent), m_vAlignPercent(vAlignPercent)
{
}

bool AlignLayout::IsVisible()
{
    return Visible(DockCenter) != nullptr;
}

DG::Point AlignLayout::GetPreferredSize()
{
    Layoutable* centre = Visible(DockCenter);
    return centre != nullptr ? centre->GetPreferredSize() : DG::Point{};
}

void AlignLayout::SetBounds(int x, int y, int width, int height)
{
    Layoutable* centre = Visible(DockCenter);
    int w = m_width == 0 ? width : m_width;
    int h = m_height == 0 ? height : m_height;
    if (centre != nullptr) {
        if (w == -1)
            w = centre->GetPreferredSize().x;
        if (h == -1)
            h = centre->GetPreferredSize().y;
    }
    // Without a visible centre a size of -1 is still unresolved here and becomes 0, so the sides
    // share the whole extent.
    w = std::max(w, 0);
    h = std::max(h, 0);
    const int freeHeight = height - h;
    // The far margin is the remainder, not a second percentage, so rounding loses no pixel: 101
    // free at 50 percent gives 50 above and 51 below.
    const int top = (m_vAlignPercent * freeHeight) / 100;
    const int bottom = freeHeight - top;
    const int freeWidth = width - w;
    const int left = (m_hAlignPercent * freeWidth) / 100;
    const int right = freeWidth - left;
    if (Layoutable* child = Visible(DockTop))
        child->SetBounds(x, y, width, top);
    if (Layoutable* child = Visible(DockBottom))
        child->SetBounds(x, y + height - bottom, width, bottom);
    if (Layoutable* child = Visible(DockLeft))
        child->SetBounds(x, y + top, left, h);
    if (Layoutable* child = Visible(DockRight))
        child->SetBounds(x + width - right, y + top, right, h);
    if (centre != nullptr)
        centre->SetBounds(x + left, y + top, w, h);
}
