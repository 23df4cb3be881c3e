#include "DG/Palette.h"

#include <algorithm>
#include <map>

#include "GS/MainThreadCheck.h"

namespace DG {

namespace {

struct Palette {
    PaletteState state;
    PaletteCallback callback = nullptr;
    void* userData = nullptr;
};

struct PaletteTable {
    std::map<short, Palette> palettes;
    short lastId = 0;
};

// Palettes live on the main thread only (every entry checks), so no lock.
PaletteTable& Table()
{
    static auto* table = new PaletteTable();
    return *table;
}

// The palette of the id, or null (also off the main thread).
Palette* Find(short dialogId, const char* what)
{
    if (!GS::MainThreadCheck::Check(what))
        return nullptr;
    auto found = Table().palettes.find(dialogId);
    return found == Table().palettes.end() ? nullptr : &found->second;
}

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
    for (PaletteItemState& state : palette.state.items)
        if (item == 0 || state.item == item)
            change(state);
}

} // namespace

std::vector<short> Palettes::Ids()
{
    std::vector<short> ids;
    for (const auto& [id, palette] : Table().palettes)
        ids.push_back(id);
    return ids;
}

std::optional<PaletteState> Palettes::State(short dialogId)
{
    Palette* palette = Find(dialogId, "DG::Palettes::State");
    return palette == nullptr ? std::nullopt : std::optional<PaletteState>(palette->state);
}

short Palettes::Click(short dialogId, short item)
{
    Palette* palette = Find(dialogId, "DG::Palettes::Click");
    return palette == nullptr ? 0 : Send(*palette, PaletteClicked, item, nullptr);
}

short Palettes::Resize(short dialogId, short width, short height)
{
    Palette* palette = Find(dialogId, "DG::Palettes::Resize");
    if (palette == nullptr)
        return 0;
    palette->state.width = std::max(width, palette->state.minWidth);
    palette->state.height = std::max(height, palette->state.minHeight);
    return Send(*palette, PaletteResized, 0, nullptr);
}

std::optional<std::string> Palettes::Tooltip(short dialogId, short item)
{
    Palette* palette = Find(dialogId, "DG::Palettes::Tooltip");
    if (palette == nullptr)
        return std::nullopt;
    TooltipData data;
    if (Send(*palette, PaletteTooltip, item, &data) == 0)
        return std::nullopt;
    return data.text.ToUtf8();
}

void Palettes::CloseByUser(short dialogId)
{
    DGModelessClose(dialogId);
}

void MoveItemTo(short dialogId, short item, short x, short y)
{
    if (Palette* palette = Find(dialogId, "DG::MoveItemTo"))
        ForItems(*palette, item, [x, y](PaletteItemState& state) {
            const short width = state.rect.GetWidth();
            const short height = state.rect.GetHeight();
            state.rect = Rect{x, y, static_cast<short>(x + width), static_cast<short>(y + height)};
        });
}

} // namespace DG

using namespace DG;

short DGCreateBlankDockablePalette(short width, short height, short, short, short, short, PaletteCallback callback,
    void* userData, const API_Guid& guid)
{
    if (!GS::MainThreadCheck::Check("DGCreateBlankDockablePalette"))
        return 0;
    PaletteTable& table = Table();
    Palette palette;
    palette.state.dialogId = ++table.lastId;
    palette.state.width = width;
    palette.state.height = height;
    palette.state.guid = guid;
    palette.callback = callback;
    palette.userData = userData;
    table.palettes.emplace(palette.state.dialogId, palette);
    return palette.state.dialogId;
}

void DGSetDialogTitle(short dialogId, const GS::UniString& title)
{
    if (Palette* palette = Find(dialogId, "DGSetDialogTitle"))
        palette->state.title = title.ToUtf8();
}

short DGAppendDialogItem(short dialogId, short, short, short x, short y, short width, short height)
{
    Palette* palette = Find(dialogId, "DGAppendDialogItem");
    if (palette == nullptr)
        return 0;
    PaletteItemState item;
    item.item = static_cast<short>(palette->state.items.size() + 1);
    item.rect = Rect{x, y, static_cast<short>(x + width), static_cast<short>(y + height)};
    palette->state.items.push_back(item);
    return item.item;
}

void DGSetItemImage(short dialogId, short item, Int32 iconResId)
{
    if (Palette* palette = Find(dialogId, "DGSetItemImage"))
        ForItems(*palette, item, [iconResId](PaletteItemState& state) { state.iconResId = iconResId; });
}

void DGSetDialogMinSize(short dialogId, short width, short height)
{
    if (Palette* palette = Find(dialogId, "DGSetDialogMinSize")) {
        palette->state.minWidth = width;
        palette->state.minHeight = height;
    }
}

void DGSetDialogSize(short dialogId, short, short width, short height, short, bool)
{
    if (Palette* palette = Find(dialogId, "DGSetDialogSize")) {
        palette->state.width = width;
        palette->state.height = height;
    }
}

void DGGetDialogSize(short dialogId, short, short* width, short* height)
{
    Palette* palette = Find(dialogId, "DGGetDialogSize");
    if (width != nullptr)
        *width = palette == nullptr ? 0 : palette->state.width;
    if (height != nullptr)
        *height = palette == nullptr ? 0 : palette->state.height;
}

void DGSetDialogPosition(short dialogId, short, short x, short y)
{
    if (Palette* palette = Find(dialogId, "DGSetDialogPosition"))
        palette->state.position = Point{x, y};
}

void DGShowItem(short dialogId, short item)
{
    if (Palette* palette = Find(dialogId, "DGShowItem"))
        ForItems(*palette, item, [](PaletteItemState& state) { state.visible = true; });
}

void DGBeginMoveGrowItems(short dialogId)
{
    Find(dialogId, "DGBeginMoveGrowItems");
}

void DGEndMoveGrowItems(short dialogId)
{
    Find(dialogId, "DGEndMoveGrowItems");
}

void DGShowModelessDialog(short dialogId, short)
{
    if (Palette* palette = Find(dialogId, "DGShowModelessDialog"))
        palette->state.visible = true;
}

void DGHideModelessDialog(short dialogId)
{
    if (Palette* palette = Find(dialogId, "DGHideModelessDialog"))
        palette->state.visible = false;
}

bool DGIsModelessDialogVisible(short dialogId)
{
    Palette* palette = Find(dialogId, "DGIsModelessDialogVisible");
    return palette != nullptr && palette->state.visible;
}

void DGModelessClose(short dialogId)
{
    Palette* palette = Find(dialogId, "DGModelessClose");
    if (palette == nullptr)
        return;
    Send(*palette, PaletteClosed, 0, nullptr);
    Table().palettes.erase(dialogId);
}

void DGBeginProcessEvents(short dialogId)
{
    Palette* palette = Find(dialogId, "DGBeginProcessEvents");
    if (palette == nullptr || palette->state.processingEvents)
        return;
    palette->state.processingEvents = true;
    Send(*palette, PaletteOpened, 0, nullptr);
}

void DGSetFocus(short dialogId, short)
{
    Find(dialogId, "DGSetFocus");
}

void DGDisableItem(short dialogId, short item)
{
    if (Palette* palette = Find(dialogId, "DGDisableItem"))
        ForItems(*palette, item, [](PaletteItemState& state) { state.enabled = false; });
}

void DGEnableItem(short dialogId, short item)
{
    if (Palette* palette = Find(dialogId, "DGEnableItem"))
        ForItems(*palette, item, [](PaletteItemState& state) { state.enabled = true; });
}
