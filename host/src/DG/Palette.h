#pragma once
// Dockable palettes: modeless windows of icon buttons that an add-on builds by
// dialog id. The host shows no window; it keeps each palette's state (title, size,
// position, visibility, items) and sends the palette's callback the messages a
// person's actions would cause, through the Palettes test interface: 1 opened
// (when the add-on starts processing its events), 3 closed, 4 item clicked,
// 13 resized, 21 tooltip asked. Item 0 names all items where an item is asked
// for. Main thread only; unknown dialog ids are ignored (answer 0 or false).
// Every palette call is logged (Palettes::Calls) with its arguments, so that a
// test sees what was asked as well as what came of it, while the host keeps its
// records (DialogScript::KeepsRecords).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Api/ApiGuid.h"
#include "DG/DGTypes.h"
#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"
#include "GS/UniString.h"

namespace DG {

enum PaletteMessage : short {
    PaletteOpened = 1,
    PaletteClosed = 3,
    PaletteClicked = 4,
    PaletteResized = 13,
    PaletteTooltip = 21,
};

// The message data of a tooltip request: the palette writes the text, which
// the host keeps 16 bytes into the record.
struct TooltipData {
    Int16 kind = 0; // 0: the item's tooltip
    char reserved[14] = {};
    GS::UniString text;
};
static_assert(offsetof(TooltipData, text) == 16, "the tooltip's text lies 16 bytes into its record");

using PaletteCallback = short (*)(short message, short dialogId, short item, void* userData, void* messageData);

struct PaletteItemState {
    short item = 0;
    Rect rect;
    Int32 iconResId = 0;
    bool visible = false;
    bool enabled = true;
};

struct PaletteState {
    short dialogId = 0;
    std::string title;
    short width = 0;
    short height = 0;
    short minWidth = 0;
    short minHeight = 0;
    Point position;
    short positionCode = 0;
    bool visible = false;
    // The item that has the focus: -1 the first one, 0 none yet.
    short focusedItem = 0;
    bool processingEvents = false;
    API_Guid guid;
    std::vector<PaletteItemState> items;
};

// What a person does to palettes, and what they look like, for hosts and tests.
class KXHostLibsExport Palettes {
public:
    static std::vector<short> Ids();
    static std::optional<PaletteState> State(short dialogId);
    static short Click(short dialogId, short item);
    // A person resizes the window (not below its minimum size); message 13.
    static short Resize(short dialogId, short width, short height);
    // The host docks the palette into a space of this size, which may be smaller
    // than its minimum size; message 13.
    static short Dock(short dialogId, short width, short height);
    // The tooltip's text; none when the palette does not answer 1. A kind other
    // than 0 asks for something other than the item's tooltip.
    static std::optional<std::string> Tooltip(short dialogId, short item, Int16 kind = 0);
    // The window's close box: message 3, then the palette is gone.
    static void CloseByUser(short dialogId);
    // Every palette call since the last ClearCalls, as "<name> <arguments>" (a
    // blank before each argument; booleans as 0 or 1).
    static std::vector<std::string> Calls();
    static void ClearCalls();
};

// Moves an item so that its top left corner is at (x, y).
KXHostLibsExport void MoveItemTo(short dialogId, short item, short x, short y);

} // namespace DG

KXHostLibsExport short DGCreateBlankDockablePalette(short width, short height, short growType, short captionType,
    short frameType, short flags, DG::PaletteCallback callback, void* userData, const API_Guid& guid);
KXHostLibsExport void DGSetDialogTitle(short dialogId, const GS::UniString& title);
// Appends an item of the type and subtype (1, 2: an icon button) at the rectangle; answers its item number.
KXHostLibsExport short DGAppendDialogItem(short dialogId, short type, short subType, short x, short y, short width, short height);
KXHostLibsExport void DGSetItemImage(short dialogId, short item, Int32 iconResId);
KXHostLibsExport void DGSetDialogMinSize(short dialogId, short width, short height);
KXHostLibsExport void DGSetDialogSize(short dialogId, short sizeCode, short width, short height, short fixPoint, bool redraw);
KXHostLibsExport void DGGetDialogSize(short dialogId, short sizeCode, short* width, short* height);
// The rectangle code says which of the window's rectangles is placed (0: the whole window).
KXHostLibsExport void DGSetDialogPosition(short dialogId, short rectCode, short positionCode, short x, short y);
KXHostLibsExport void DGShowItem(short dialogId, short item);
KXHostLibsExport void DGBeginMoveGrowItems(short dialogId);
KXHostLibsExport void DGEndMoveGrowItems(short dialogId);
KXHostLibsExport void DGShowModelessDialog(short dialogId, short behind);
KXHostLibsExport void DGHideModelessDialog(short dialogId);
KXHostLibsExport bool DGIsModelessDialogVisible(short dialogId);
KXHostLibsExport void DGModelessClose(short dialogId);
KXHostLibsExport void DGBeginProcessEvents(short dialogId);
KXHostLibsExport void DGSetFocus(short dialogId, short item);
KXHostLibsExport void DGDisableItem(short dialogId, short item);
KXHostLibsExport void DGEnableItem(short dialogId, short item);
