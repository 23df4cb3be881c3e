#pragma once
// Children one after the other, top to bottom or left to right, each followed by
// the gap. Across the flow a child takes the whole extent when stretched (or when
// it asks for none), else its preferred extent placed at alignPercent of the free
// room; along the flow it takes its preferred extent, or an equal share when it
// asks for none. Nothing is clipped.
#include "Dialogs/Layout.h"

class FlowLayout : public Layout {
public:
    FlowLayout(bool horizontal, int alignPercent, int gap, bool stretch);

    void SetBounds(int x, int y, int width, int height) override;
    DG::Point GetPreferredSize() override;

private:
    bool m_horizontal;
    int m_alignPercent;
    int m_gap;
    bool m_stretch;
};
