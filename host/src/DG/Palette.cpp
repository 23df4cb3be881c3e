/*
 * Keeps each palette as a record in one process-wide table and lets an add-on change it by dialog
 * id. Apart from creation, the add-on's functions go through Call, which checks the thread, logs
 * the call and looks the palette up. The Palettes methods play the person: they mostly use Find,
 * which logs nothing, and change the state before they send a message. Send runs the add-on's
 * callback directly, so the callback may call these functions again before the sender has
 * returned.
 */
#include "DG/Palette.h"

#include <algorithm>
#include <map>
#include <utility>

#include "DG/DialogScript.h"
#include "GS/Guid.h"
#include "GS/MainThreadCheck.h"

namespace DG {

namespace {

struct Palette {
    PaletteState state;
    PaletteCallback callback = nullptr;
    void* userData = nullptr;
};

struct PaletteTable {
    // Map nodes stay in place, so a pointer from Find or Call survives the creation or closing of
    // other palettes; only erasing its own entry ends it.
    std::map<short, Palette> palettes;
    // Counted up before use: the first palette gets 1, which leaves 0 free as the answer for a
    // failed creation. Closing a palette does not give its id back.
    short lastId = 0;
    std::vector<std::string> calls;
};

// Palettes live on the main thread only (every entry checks), so no lock.
PaletteTable& Table()
{
    // Allocated once and never deleted, so calls made while the process shuts down its static
    // objects still find a table.
    static auto* table = new PaletteTable();
    return *table;
}

// Logs a palette call, while the host keeps its records (a host that serves people
// for hours keeps none).
void LogPaletteCall(std::string line)
{
    if (DialogScript::KeepsRecords())
        Table().calls.push_back(std::move(line));
}

// The palette of the id, or null (also off the main thread).
Palette* Find(short dialogId, const char* what)
{
    if (!GS::MainThreadCheck::Check(what))
        return nullptr;
    auto found = Table().palettes.find(dialogId);
    return found == Table().palettes.end() ? nullptr : &found->second;
}

std::string Argument(bool value)
{
    return value ? "1" : "0";
}

// A short converts equally well to bool and to long long, so passing one would be ambiguous;
// callers widen their numbers first.
std::string Argument(long long value)
{
    return std::to_string(value);
}

// A call of the palette interface: logged with its arguments, then the palette
// of the id, or null (also off the main thread, where nothing is logged).
template <typename... Arguments>
Palette* Call(const char* name, short dialogId, Arguments... arguments)
{
    if (!GS::MainThreadCheck::Check(name))
        return nullptr;
    // The line is built and logged before the lookup, so calls with an unknown id show up too.
    // Setting palette 3 to 200 by 100 with size code 0, fix point 0 and redraw gives
    // "DGSetDialogSize 3 0 200 100 0 1".
    std::string line = std::string(name) + " " + std::to_string(dialogId);
    ((line += ' ', line += Argument(arguments)), ...);
    LogPaletteCall(std::move(line));
    auto found = Table().palettes.find(dialogId);
    return found == Table().palettes.end() ? nullptr : &found->second;
}

// A palette without a callback answers 0, which callers cannot tell from a callback that returned
// 0.
short Send(Palette& palette, short message, short item, void* data)
{
    return palette.callback == nullptr
               ? 0
               : palette.callback(message, palette.state.dialogId, item, palette.userData, data);
}

// Applies `change` to the item, or to all items for item 0.
template <typename Change>
void ForItems(Palette& palette, short item, Change change)
{
    // Item numbers start at 1, so 0 can stand for all. A number that no item has changes nothing.
    for (PaletteItemState& state : palette.state.items)
        if (item == 0 || state.item == item)
            change(state);
}

} // namespace

std::vector<short> Palettes::Ids()
{
    // The map is ordered, so the ids come out ascending, which is also creation order while the
    // counter climbs.
    std::vector<short> ids;
    for (const auto& [id, palette] : Table().palettes)
        ids.push_back(id);
    return ids;
}

std::optional<PaletteState> Palettes::State(short dialogId)
{
    Palette* palette = Find(dialogId, "DG::Palettes::State");
    // The caller gets a copy; later changes to the palette do not show in it.
    return palette == nullptr ? std::nullopt : std::optional<PaletteState>(palette->state);
}

short Palettes::Click(short dialogId, short item)
{
    Palette* palette = Find(dialogId, "DG::Palettes::Click");
    // The item number goes to the callback as given, without a look at whether the item exists, is
    // visible or is enabled.
    return palette == nullptr ? 0 : Send(*palette, PaletteClicked, item, nullptr);
}

short Palettes::Resize(short dialogId, short width, short height)
{
    Palette* palette = Find(dialogId, "DG::Palettes::Resize");
    if (palette == nullptr)
        return 0;
    // With a minimum width of 120, a request for 80 gives 120 and one for 200 gives 200. The size
    // is stored before the message, so a callback that asks for it gets the new one.
    palette->state.width = std::max(width, palette->state.minWidth);
    palette->state.height = std::max(height, palette->state.minHeight);
    return Send(*palette, PaletteResized, 0, nullptr);
}

short Palettes::Dock(short dialogId, short width, short height)
{
    Palette* palette = Find(dialogId, "DG::Palettes::Dock");
    if (palette == nullptr)
        return 0;
    // No minimum applies here: with a minimum width of 120, docking at 80 gives 80.
    palette->state.width = width;
    palette->state.height = height;
    return Send(*palette, PaletteResized, 0, nullptr);
}

std::optional<std::string> Palettes::Tooltip(short dialogId, short item, Int16 kind)
{
    Palette* palette = Find(dialogId, "DG::Palettes::Tooltip");
    if (palette == nullptr)
        return std::nullopt;
    TooltipData data;
    data.kind = kind;
    // The record lives only for this call, so the callback must not keep its address. An answer of
    // 0 discards whatever text was written; with any other answer even an empty text is returned.
    if (Send(*palette, PaletteTooltip, item, &data) == 0)
        return std::nullopt;
    return data.text.ToUtf8();
}

void Palettes::CloseByUser(short dialogId)
{
    // Takes the add-on's own way of closing, so this also appears in the log, as DGModelessClose.
    DGModelessClose(dialogId);
}

std::vector<std::string> Palettes::Calls()
{
    return Table().calls;
}

void Palettes::ClearCalls()
{
    Table().calls.clear();
}

void MoveItemTo(short dialogId, short item, short x, short y)
{
    // Casts widen the numbers here because N is declared only further down.
    if (Palette* palette = Call("DG::MoveItemTo", dialogId, (long long)item, (long long)x, (long long)y))
        ForItems(*palette, item, [x, y](PaletteItemState& state) {
            // Each item keeps its own size; item 0 puts all items at the same corner.
            const short width = state.rect.GetWidth();
            const short height = state.rect.GetHeight();
            state.rect = Rect{x, y, static_cast<short>(x + width), static_cast<short>(y + height)};
        });
}

} // namespace DG

using namespace DG;

namespace {

// Widens the arguments for the call log.
long long N(long long value)
{
    return value;
}

} // namespace

short DGCreateBlankDockablePalette(short width, short height, short growType, short captionType, short frameType,
    short flags, PaletteCallback callback, void* userData, const API_Guid& guid)
{
    if (!GS::MainThreadCheck::Check("DGCreateBlankDockablePalette"))
        return 0;
    PaletteTable& table = Table();
    Palette palette;
    // The palette starts hidden and without items, and its callback hears nothing until
    // DGBeginProcessEvents.
    palette.state.dialogId = ++table.lastId;
    palette.state.width = width;
    palette.state.height = height;
    palette.state.guid = guid;
    palette.callback = callback;
    palette.userData = userData;
    table.palettes.emplace(palette.state.dialogId, palette);
    // Logged by hand, since the id that leads the arguments exists only now. The grow, caption and
    // frame codes and the flags are kept nowhere but in this line.
    LogPaletteCall("DGCreateBlankDockablePalette " + std::to_string(palette.state.dialogId) + " " +
        std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(growType) + " " +
        std::to_string(captionType) + " " + std::to_string(frameType) + " " + std::to_string(flags) + " " +
        GS::Guid(guid).ToString());
    return palette.state.dialogId;
}

void DGSetDialogTitle(short dialogId, const GS::UniString& title)
{
    // The title is not part of the log line; a test reads it from the state.
    if (Palette* palette = Call("DGSetDialogTitle", dialogId))
        palette->state.title = title.ToUtf8();
}

short DGAppendDialogItem(short dialogId, short type, short subType, short x, short y, short width, short height)
{
    Palette* palette = Call("DGAppendDialogItem", dialogId, N(type), N(subType), N(x), N(y), N(width), N(height));
    if (palette == nullptr)
        return 0;
    PaletteItemState item;
    // Numbers follow the order of appending: with two items present the next one is 3. Items are
    // never removed singly, so a number stays unique within its palette.
    item.item = static_cast<short>(palette->state.items.size() + 1);
    item.rect = Rect{x, y, static_cast<short>(x + width), static_cast<short>(y + height)};
    palette->state.items.push_back(item);
    return item.item;
}

void DGSetItemImage(short dialogId, short item, Int32 iconResId)
{
    if (Palette* palette = Call("DGSetItemImage", dialogId, N(item), N(iconResId)))
        ForItems(*palette, item, [iconResId](PaletteItemState& state) { state.iconResId = iconResId; });
}

void DGSetDialogMinSize(short dialogId, short width, short height)
{
    if (Palette* palette = Call("DGSetDialogMinSize", dialogId, N(width), N(height))) {
        // The current size stays as it is, even below the new minimum; only a later Resize applies
        // it.
        palette->state.minWidth = width;
        palette->state.minHeight = height;
    }
}

void DGSetDialogSize(short dialogId, short sizeCode, short width, short height, short fixPoint, bool redraw)
{
    if (Palette* palette = Call("DGSetDialogSize", dialogId, N(sizeCode), N(width), N(height), N(fixPoint), redraw)) {
        palette->state.width = width;
        palette->state.height = height;
    }
}

void DGGetDialogSize(short dialogId, short sizeCode, short* width, short* height)
{
    Palette* palette = Call("DGGetDialogSize", dialogId, N(sizeCode));
    // Either pointer may be null. An unknown palette writes 0, so the caller's variables are set
    // in any case.
    if (width != nullptr)
        *width = palette == nullptr ? 0 : palette->state.width;
    if (height != nullptr)
        *height = palette == nullptr ? 0 : palette->state.height;
}

void DGSetDialogPosition(short dialogId, short rectCode, short positionCode, short x, short y)
{
    if (Palette* palette = Call("DGSetDialogPosition", dialogId, N(rectCode), N(positionCode), N(x), N(y))) {
        palette->state.position = Point{x, y};
        palette->state.positionCode = positionCode;
    }
}

void DGShowItem(short dialogId, short item)
{
    if (Palette* palette = Call("DGShowItem", dialogId, N(item)))
        ForItems(*palette, item, [](PaletteItemState& state) { state.visible = true; });
}

void DGBeginMoveGrowItems(short dialogId)
{
    // Only logged: item moves take effect at once, with or without this bracket.
    Call("DGBeginMoveGrowItems", dialogId);
}

void DGEndMoveGrowItems(short dialogId)
{
    Call("DGEndMoveGrowItems", dialogId);
}

void DGShowModelessDialog(short dialogId, short behind)
{
    // Showing and hiding send no message to the callback.
    if (Palette* palette = Call("DGShowModelessDialog", dialogId, N(behind)))
        palette->state.visible = true;
}

void DGHideModelessDialog(short dialogId)
{
    if (Palette* palette = Call("DGHideModelessDialog", dialogId))
        palette->state.visible = false;
}

bool DGIsModelessDialogVisible(short dialogId)
{
    Palette* palette = Call("DGIsModelessDialogVisible", dialogId);
    return palette != nullptr && palette->state.visible;
}

void DGModelessClose(short dialogId)
{
    Palette* palette = Call("DGModelessClose", dialogId);
    if (palette == nullptr)
        return;
    // Message 3 reaches the palette before the call returns; the callback may
    // ask about its window meanwhile, so it goes only afterwards.
    Send(*palette, PaletteClosed, 0, nullptr);
    // From here on the pointer dangles, and later calls with this id find nothing.
    Table().palettes.erase(dialogId);
}

void DGBeginProcessEvents(short dialogId)
{
    Palette* palette = Call("DGBeginProcessEvents", dialogId);
    if (palette == nullptr || palette->state.processingEvents)
        return;
    // Set before the message, so a callback that calls this function again does not get a second
    // opened message. Nothing clears the flag, so a palette is opened once in its life.
    palette->state.processingEvents = true;
    Send(*palette, PaletteOpened, 0, nullptr);
}

void DGSetFocus(short dialogId, short item)
{
    // Stored as given, including -1, without a check against the items.
    if (Palette* palette = Call("DGSetFocus", dialogId, N(item)))
        palette->state.focusedItem = item;
}

void DGDisableItem(short dialogId, short item)
{
    if (Palette* palette = Call("DGDisableItem", dialogId, N(item)))
        ForItems(*palette, item, [](PaletteItemState& state) { state.enabled = false; });
}

void DGEnableItem(short dialogId, short item)
{
    if (Palette* palette = Call("DGEnableItem", dialogId, N(item)))
        ForItems(*palette, item, [](PaletteItemState& state) { state.enabled = true; });
}
