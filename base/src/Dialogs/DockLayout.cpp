/*
 * Measures and places up to five docked children. AddLayoutable records a child under its
 * position, Visible filters out empty and hidden positions, and both GetPreferredSize and
 * SetBounds work from that result. Measuring and placing resolve side sizes through the same
 * Extent rule, so they must change together.
 */
#include "Dialogs/DockLayout.h"

#include <algorithm>

namespace {

// The set size, or the preferred extent for -1.
int Extent(int size, int preferred)
{
    return size == -1 ? preferred : size;
}

} // namespace

// The sizes are looked up by DockPosition, so this order has to match the values of the side
// positions; the centre has no entry.
DockLayout::DockLayout(int left, int top, int right, int bottom) : m_sizes{left, top, right, bottom} {}

Layout& DockLayout::AddLayoutable(Layoutable* child, int position)
{
    // A position outside 0 to 4 is not docked, but the child still goes to the base layout.
    if (position >= 0 && position < 5)
        m_docked[position] = child;
    return Layout::AddLayoutable(child, position);
}

void DockLayout::Clear()
{
    Layout::Clear();
    // These are plain pointers to children the base layout has just let go of, so they must not
    // outlive the call above.
    m_docked.fill(nullptr);
}

Layoutable* DockLayout::Visible(DockPosition position)
{
    Layoutable* child = m_docked[position];
    return child != nullptr && child->IsVisible() ? child : nullptr;
}

DG::Point DockLayout::GetPreferredSize()
{
    // The band is the wider of top and bottom, the middle is left, centre and right side by side.
    // With preferred sizes throughout, a top of 100 by 20, a left of 30 by 40 and a centre of 120
    // by 60 give max(150, 100) by 60 + 20, that is 150 by 80.
    int band = 0, bandHeight = 0, middle = 0, middleHeight = 0;
    if (Layoutable* top = Visible(DockTop)) {
        const DG::Point s = top->GetPreferredSize();
        band = s.x;
        bandHeight = Extent(Size(DockTop), s.y);
    }
    if (Layoutable* bottom = Visible(DockBottom)) {
        const DG::Point s = bottom->GetPreferredSize();
        band = std::max<int>(band, s.x);
        bandHeight += Extent(Size(DockBottom), s.y);
    }
    if (Layoutable* left = Visible(DockLeft)) {
        const DG::Point s = left->GetPreferredSize();
        middle = Extent(Size(DockLeft), s.x);
        middleHeight = s.y;
    }
    if (Layoutable* right = Visible(DockRight)) {
        const DG::Point s = right->GetPreferredSize();
        middle += Extent(Size(DockRight), s.x);
        middleHeight = std::max<int>(middleHeight, s.y);
    }
    if (Layoutable* centre = Visible(DockCenter)) {
        const DG::Point s = centre->GetPreferredSize();
        middle += s.x;
        middleHeight = std::max<int>(middleHeight, s.y);
    }
    return {short(std::max(middle, band)), short(middleHeight + bandHeight)};
}

void DockLayout::SetBounds(int x, int y, int width, int height)
{
    // Each side cuts its strip off the remaining rectangle, so the order decides who gets the
    // corners: top and bottom span the full width, left and right only the height between them. In
    // 200 by 100, a top of 20 and a left of 50 leave the centre 150 by 80.
    if (Layoutable* top = Visible(DockTop)) {
        const int h = Extent(Size(DockTop), top->GetPreferredSize().y);
        top->SetBounds(x, y, width, h);
        y += h;
        height -= h;
    }
    if (Layoutable* bottom = Visible(DockBottom)) {
        const int h = Extent(Size(DockBottom), bottom->GetPreferredSize().y);
        bottom->SetBounds(x, y + height - h, width, h);
        // Only the height shrinks, since the strip comes off the far edge and y still marks the
        // start of the rest.
        height -= h;
    }
    if (Layoutable* left = Visible(DockLeft)) {
        const int w = Extent(Size(DockLeft), left->GetPreferredSize().x);
        left->SetBounds(x, y, w, height);
        x += w;
        width -= w;
    }
    if (Layoutable* right = Visible(DockRight)) {
        const int w = Extent(Size(DockRight), right->GetPreferredSize().x);
        right->SetBounds(x + width - w, y, w, height);
        width -= w;
    }
    if (Layoutable* centre = Visible(DockCenter))
        centre->SetBounds(x, y, width, height);
}
