#pragma once
// A dialog item in a layout tree, with the size it asks for. It owns the item.
#include <memory>

#include "DG/Item.h"
#include "Dialogs/Layoutable.h"

class LayoutableItem : public Layoutable {
public:
    LayoutableItem(DG::Item* item, DG::Point preferredSize);
    ~LayoutableItem() override;

    // The item's rectangle is set only when it changes.
    void SetBounds(int x, int y, int width, int height) override;
    bool IsVisible() override;
    void SetVisible(bool visible) override;
    void UpdateVisibility(bool parentVisible) override;
    DG::Point GetPreferredSize() override { return m_preferredSize; }
    bool GetChildren(std::vector<Layoutable*>& children) override;

private:
    DG::Point m_preferredSize;
    std::unique_ptr<DG::Item> m_item;
};
