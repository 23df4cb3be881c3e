#pragma once
// A surface that holds dialog items: a dialog, a palette. It knows its items in
// creation order (it does not own them) and its client size.
#include <vector>

#include "DG/DGTypes.h"
#include "GS/HostLibsExport.h"

namespace DG {

class Item;

class KXHostLibsExport Panel {
public:
    Panel(short width, short height) : m_width(width), m_height(height) {}
    virtual ~Panel() = default;
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    short GetClientWidth() const { return m_width; }
    short GetClientHeight() const { return m_height; }
    void SetClientSize(short width, short height);
    void SetClientHeight(short height) { SetClientSize(m_width, height); }

    const std::vector<Item*>& Items() const { return m_items; }
    // The `ordinal`-th item (from 0) of that kind, in creation order; null when none.
    Item* FindItem(ItemKind kind, int ordinal) const;
    void ShowAllItems();

private:
    friend class Item;
    void AddItem(Item* item) { m_items.push_back(item); }
    void RemoveItem(Item* item);

    short m_width;
    short m_height;
    std::vector<Item*> m_items;
};

} // namespace DG
