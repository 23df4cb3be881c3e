#pragma once
// The dialogs carry no resources: their items are arranged in code by a tree of
// layouts. A Layoutable is a node of that tree: an item with its preferred size
// (LayoutableItem) or a layout of children. Sizes and positions are the dialog
// library's 16-bit coordinates; sums are computed in int. Both add-ons compile
// these sources.
#include <vector>

#include "DG/DGTypes.h"

class Layoutable {
public:
    virtual ~Layoutable() = default;
    virtual void SetBounds(int x, int y, int width, int height) = 0;
    virtual bool IsVisible() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void UpdateVisibility(bool parentVisible) = 0;
    virtual DG::Point GetPreferredSize() = 0;
    // The children in order; false when there are none.
    virtual bool GetChildren(std::vector<Layoutable*>& children) = 0;
};
