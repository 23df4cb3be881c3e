#pragma once
// A centre child of a set size (0: the whole extent; -1: its preferred extent),
// placed at a percentage of the free room across and down; the side children
// fill the margins around it.
#include "Dialogs/DockLayout.h"

class AlignLayout : public DockLayout {
public:
    AlignLayout(int width, int height, int hAlignPercent, int vAlignPercent);

    void SetBounds(int x, int y, int width, int height) override;
    bool IsVisible() override;
    DG::Point GetPreferredSize() override;

private:
    int m_width;
    int m_height;
    int m_hAlignPercent;
    int m_vAlignPercent;
};
