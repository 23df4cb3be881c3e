#pragma once
// A node of the layout tree that arranges children: items (wrapped with their
// preferred size) and other layouts, all owned, in the order they were added.
// Calls chain: layout.Add(...).Add(...). A layout is visible while one of its
// children is.
#include <memory>
#include <vector>

#include "DG/Item.h"
#include "Dialogs/Layoutable.h"

enum DockPosition { DockLeft = 0, DockTop = 1, DockRight = 2, DockBottom = 3, DockCenter = 4 };

class Layout : public Layoutable {
public:
    Layout() = default;
    ~Layout() override;
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    // A null item adds nothing.
    virtual Layout& Add(DG::Item* item, int position, DG::Point preferredSize);
    virtual Layout& AddLayoutable(Layoutable* child, int position);
    // Deletes every child, with the items and layouts below it.
    virtual void Clear();

    bool IsVisible() override;
    void SetVisible(bool visible) override;
    void UpdateVisibility(bool parentVisible) override;
    bool GetChildren(std::vector<Layoutable*>& children) override;

protected:
    // The children that exist and are visible, in order.
    std::vector<Layoutable*> VisibleChildren();
    const std::vector<std::unique_ptr<Layoutable>>& Children() const { return m_children; }

private:
    std::vector<std::unique_ptr<Layoutable>> m_children;
    bool m_visible = true;
};
