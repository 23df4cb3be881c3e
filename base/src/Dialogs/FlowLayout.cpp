/*
 * Lays the visible children out in a single row or column. Measuring and placing both start from
 * VisibleChildren, so a hidden child takes neither room nor a gap.
 */
#include "Dialogs/FlowLayout.h"

#include <algorithm>

FlowLayout::FlowLayout(bool horizontal, int alignPercent, int gap, bool stretch)
    : m_horizontal(horizontal), m_alignPercent(alignPercent), m_gap(gap), m_stretch(stretch)
{
}

DG::Point FlowLayout::GetPreferredSize()
{
    int along = 0;
    int across = 0;
    for (Layoutable* child : VisibleChildren()) {
        const DG::Point size = child->GetPreferredSize();
        // The gap is added after the last child as well: widths of 40 and 60 with a gap of 5
        // measure 110.
        along += (m_horizontal ? size.x : size.y) + m_gap;
        across = std::max<int>(across, m_horizontal ? size.y : size.x);
    }
    return m_horizontal ? DG::Point{short(along), short(across)} : DG::Point{short(across), short(along)};
}

void FlowLayout::SetBounds(int x, int y, int width, int height)
{
    const std::vector<Layoutable*> children = VisibleChildren();
    const int count = static_cast<int>(children.size());
    for (Layoutable* child : children) {
        const DG::Point size = child->GetPreferredSize();
        if (m_horizontal) {
            const int h = m_stretch || size.y <= 0 ? height : size.y;
            // With 40 high, a child of 20 and 50 percent, the child starts 10 below y.
            const int top = y + ((height - h) * m_alignPercent) / 100;
            // The share is taken from the full width and not from what is left: 300 among three
            // children gives 100 each. The count cannot be zero inside this loop.
            const int w = size.x >= 1 ? size.x : width / count;
            child->SetBounds(x, top, w, h);
            x += m_gap + w;
        } else {
            const int w = m_stretch || size.x <= 0 ? width : size.x;
            const int left = x + ((width - w) * m_alignPercent) / 100;
            const int h = size.y >= 1 ? size.y : height / count;
            child->SetBounds(left, y, w, h);
            y += m_gap + h;
        }
    }
}
