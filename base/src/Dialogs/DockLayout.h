#pragma once
// One child on each side and one in the centre. The sides take their set size
// (-1: the child's preferred extent) in the order top, bottom, left, right; the
// centre takes what remains. An absent or hidden side takes no room. A side
// added twice keeps the later child; the earlier one stays owned but unplaced.
#include <array>

#include "Dialogs/Layout.h"

class DockLayout : public Layout {
public:
    DockLayout(int left, int top, int right, int bottom);

    void SetBounds(int x, int y, int width, int height) override;
    DG::Point GetPreferredSize() override;
    using Layout::Add;
    Layout& AddLayoutable(Layoutable* child, int position) override;
    void Clear() override;

protected:
    // The docked child of the position when it exists and is visible; else null.
    Layoutable* Visible(DockPosition position);
    int Size(DockPosition position) const { return m_sizes[position]; }

private:
    std::array<Layoutable*, 5> m_docked{};
    std::array<int, 4> m_sizes;
};
