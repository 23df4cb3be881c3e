#pragma once
// An item of a dialog: a rectangle, visibility, an enabled state and, for the
// kinds that show one, a text. An item belongs to the panel it was created on,
// which lists its items in creation order until they are destroyed.
#include "DG/DGTypes.h"
#include "GS/HostLibsExport.h"
#include "GS/UniString.h"

namespace DG {

class Panel;

class KXHostLibsExport Item {
public:
    Item(Panel& panel, const Rect& rect, ItemKind kind);
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    ItemKind GetKind() const { return m_kind; }
    Panel& GetPanel() const { return m_panel; }

    Rect GetRect() const { return m_rect; }
    void SetRect(const Rect& rect) { m_rect = rect; }
    void Move(short x, short y);

    bool IsVisible() const { return m_visible; }
    void SetVisibility(bool visible) { m_visible = visible; }
    void Show() { m_visible = true; }
    void Hide() { m_visible = false; }

    bool IsEnabled() const { return m_enabled; }
    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }

    const GS::UniString& GetText() const { return m_text; }
    void SetText(const GS::UniString& text) { m_text = text; }

    Color GetBackgroundColor() const { return m_background; }
    void SetBackgroundColor(const Color& color) { m_background = color; }
    Color GetTextColor() const { return m_textColor; }
    void SetTextColor(const Color& color) { m_textColor = color; }

private:
    Panel& m_panel;
    ItemKind m_kind;
    Rect m_rect;
    bool m_visible = false;
    bool m_enabled = true;
    GS::UniString m_text;
    Color m_background{255, 255, 255};
    Color m_textColor{0, 0, 0};
};

} // namespace DG
