#pragma once
// Dockable palettes: modeless windows of icon buttons that an add-on builds by
// dialog id. The host shows no window; it keeps each palette's state (title, size,
// position, visibility, items) and sends the palette's callback the messages a
// person's actions would cause, through the Palettes test interface: 1 opened
// (when the add-on starts processing its events), 3 closed, 4 item clicked,
// 13 resized, 21 tooltip asked. Item 0 names all items where an item is asked
// for. Main thread only; unknown dialog ids are ignored (answer 0 or false).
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

// The message data of a tooltip request: the palette writes the text.
struct TooltipData {
    Int16 kind = 0; // 0: the item's tooltip
    GS::UniString text;
};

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
    bool visible = false;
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
    static short Resize(short dialogId, short width, short height);
    static std::optional<std::string> Tooltip(short dialogId, short item);
    // The window's close box: message 3, then the palette is gone.
    static void CloseByUser(short dialogId);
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
KXHostLibsExport void DGSetDialogPosition(short dialogId, short positionCode, short x, short y);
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
