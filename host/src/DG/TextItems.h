#pragma once
// The text items of a dialog: a static text, a multi-line edit, a one-line edit, a
// password edit, a check box and a plain user item (a surface with a colour).
// Their style codes are kept as given: the host shows them through its script.
#include "DG/Item.h"
#include "GS/HostLibsExport.h"

namespace DG {

class KXHostLibsExport LeftText : public Item {
public:
    LeftText(Panel& panel, const Rect& rect, int frame = 0, int verticalAlignment = 0, int truncation = 0)
        : Item(panel, rect, ItemKind::LeftText)
    {
    }
};

class KXHostLibsExport MultiLineEdit : public Item {
public:
    MultiLineEdit(Panel& panel, const Rect& rect, int scroll = 0, int frame = 0, int update = 0, int readOnly = 0)
        : Item(panel, rect, ItemKind::MultiLineEdit)
    {
    }
};

class KXHostLibsExport TextEdit : public Item {
public:
    TextEdit(Panel& panel, const Rect& rect, int length = 0, int frame = 0, int update = 0, int readOnly = 0)
        : TextEdit(panel, rect, ItemKind::TextEdit)
    {
    }

protected:
    TextEdit(Panel& panel, const Rect& rect, ItemKind kind) : Item(panel, rect, kind) {}
};

class KXHostLibsExport PasswordEdit : public TextEdit {
public:
    PasswordEdit(Panel& panel, const Rect& rect, int length = 0, int frame = 0, int update = 0, int readOnly = 0)
        : TextEdit(panel, rect, ItemKind::PasswordEdit)
    {
    }
};

class KXHostLibsExport CheckBox : public Item {
public:
    CheckBox(Panel& panel, const Rect& rect) : Item(panel, rect, ItemKind::CheckBox) {}

    void Check() { m_checked = true; }
    void Uncheck() { m_checked = false; }
    void SetState(bool checked) { m_checked = checked; }
    bool IsChecked() const { return m_checked; }

private:
    bool m_checked = false;
};

class KXHostLibsExport UserItem : public Item {
public:
    UserItem(Panel& panel, const Rect& rect, int type = 0, int frame = 0) : Item(panel, rect, ItemKind::UserItem) {}
};

} // namespace DG
