/*
 * Drives palettes with the DG calls that build and show them, and with DG::Palettes, which plays
 * the user and exposes the resulting state. Callback appends what it receives to the global
 * g_messages, so each test clears that list first and compares the order of messages at the end.
 * One test follows a palette from creation to closing by the user; the other checks the call log
 * and the values the model keeps.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "DG/Palette.h"
#include "support/ScopedMainThread.h"

using testing::ElementsAre;

namespace {

struct Message {
    short message;
    short item;
    bool operator==(const Message& other) const = default;
};

std::vector<Message> g_messages;

short Callback(short message, short, short item, void* userData, void* data)
{
    g_messages.push_back({message, item});
    // The data pointer is cast to TooltipData once the message is known to be a tooltip request. A
    // text and the answer 1 are given for item 1 with kind 0; everything else gets 0, meaning no
    // tooltip.
    if (message == DG::PaletteTooltip && item == 1 && static_cast<DG::TooltipData*>(data)->kind == 0) {
        static_cast<DG::TooltipData*>(data)->text = GS::UniString::FromUtf8("Building materials");
        return 1;
    }
    return 0;
}

} // namespace

TEST(Palette, APersonsActionsReachThePalettesCallback)
{
    const korvex::test::ScopedMainThread mainThread;
    g_messages.clear();
    const short id = DGCreateBlankDockablePalette(42, 42, 3, 4, 0, 0, &Callback, nullptr, API_Guid{});
    ASSERT_NE(id, 0);
    DGSetDialogTitle(id, GS::UniString::FromUtf8("Korvex"));
    // Items are numbered from 1 in the order they are appended, so this is the item for which
    // Callback has a tooltip.
    const short first = DGAppendDialogItem(id, 1, 2, 0, 0, 40, 40);
    const short second = DGAppendDialogItem(id, 1, 2, 0, 0, 40, 40);
    DGSetItemImage(id, second, 32101);
    DGSetDialogMinSize(id, 85, 45);
    DGSetDialogSize(id, 0, 85, 45, 1, false);
    // Moving keeps the size: the 40 by 40 item placed at 43, 1 ends at 83, 41, as checked below.
    DG::MoveItemTo(id, second, 43, 1);
    DGShowItem(id, 0);
    DGBeginProcessEvents(id);
    // The repeated call must not open the palette again: the list at the end holds a single
    // PaletteOpened.
    DGBeginProcessEvents(id);
    EXPECT_FALSE(DGIsModelessDialogVisible(id));
    DGShowModelessDialog(id, -32768);
    EXPECT_TRUE(DGIsModelessDialogVisible(id));

    const std::optional<DG::PaletteState> state = DG::Palettes::State(id);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->title, "Korvex");
    ASSERT_EQ(state->items.size(), 2u);
    EXPECT_EQ(state->items[1].rect, (DG::Rect{43, 1, 83, 41}));
    EXPECT_EQ(state->items[1].iconResId, 32101);
    EXPECT_TRUE(state->items[0].visible);

    DG::Palettes::Click(id, first);
    EXPECT_EQ(DG::Palettes::Tooltip(id, first), "Building materials");
    // Callback is still asked, so the request appears among the messages, but its answer 0 yields
    // no text.
    EXPECT_EQ(DG::Palettes::Tooltip(id, second), std::nullopt);
    // The width 40 is below the minimum of 85 set above and is raised to it.
    DG::Palettes::Resize(id, 40, 100);
    EXPECT_EQ(DG::Palettes::State(id)->width, 85) << "not below the minimum size";
    DG::Palettes::CloseByUser(id);
    EXPECT_FALSE(DG::Palettes::State(id));
    // Messages about the palette as a whole carry item 0, those about an item carry its number.
    EXPECT_THAT(g_messages, ElementsAre(Message{DG::PaletteOpened, 0}, Message{DG::PaletteClicked, first},
                                Message{DG::PaletteTooltip, first}, Message{DG::PaletteTooltip, second},
                                Message{DG::PaletteResized, 0}, Message{DG::PaletteClosed, 0}));
    DGShowModelessDialog(id, 0);
    EXPECT_FALSE(DGIsModelessDialogVisible(id)) << "a closed palette is gone";
}

TEST(Palette, EveryCallIsLoggedWithItsArgumentsAndKeptInTheModel)
{
    const korvex::test::ScopedMainThread mainThread;
    g_messages.clear();
    // The log is shared by all palettes; clearing it leaves exactly the calls made below to
    // compare.
    DG::Palettes::ClearCalls();
    const short id = DGCreateBlankDockablePalette(42, 42, 3, 4, 0, 0, &Callback, nullptr, API_Guid{});
    const short item = DGAppendDialogItem(id, 1, 2, 0, 0, 40, 40);
    DGSetDialogMinSize(id, 45, 45);
    DGSetDialogSize(id, 0, 45, 45, 1, true);
    DGSetDialogPosition(id, 0, 1, 300, 200);
    DGSetFocus(id, -1);
    // Items are numbered from 1, so 0 names no single item; the check below finds the palette's
    // item disabled by it.
    DGDisableItem(id, 0);
    DGShowModelessDialog(id, -32768);
    const std::string guid = "00000000-0000-0000-0000-000000000000";
    // Booleans are logged as numbers, so the true passed to DGSetDialogSize is the last 1 of its
    // entry. The callback and the null pointer passed at creation do not appear.
    EXPECT_THAT(DG::Palettes::Calls(),
        ElementsAre("DGCreateBlankDockablePalette " + std::to_string(id) + " 42 42 3 4 0 0 " + guid,
            "DGAppendDialogItem " + std::to_string(id) + " 1 2 0 0 40 40",
            "DGSetDialogMinSize " + std::to_string(id) + " 45 45", "DGSetDialogSize " + std::to_string(id) + " 0 45 45 1 1",
            "DGSetDialogPosition " + std::to_string(id) + " 0 1 300 200", "DGSetFocus " + std::to_string(id) + " -1",
            "DGDisableItem " + std::to_string(id) + " 0", "DGShowModelessDialog " + std::to_string(id) + " -32768"));
    const std::optional<DG::PaletteState> state = DG::Palettes::State(id);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->position, (DG::Point{300, 200}));
    EXPECT_EQ(state->positionCode, 1);
    EXPECT_EQ(state->focusedItem, -1);
    EXPECT_FALSE(state->items[0].enabled);

    EXPECT_EQ(DG::Palettes::Tooltip(id, item, 1), std::nullopt) << "a kind other than 0 is no item tooltip";
    // Docking, unlike Resize, may go below the minimum: 30 is kept although 45 was set. It still
    // sends PaletteResized.
    DG::Palettes::Dock(id, 30, 90);
    EXPECT_EQ(DG::Palettes::State(id)->width, 30) << "docked below the minimum size";
    DGModelessClose(id);
    EXPECT_THAT(g_messages, ElementsAre(Message{DG::PaletteTooltip, item}, Message{DG::PaletteResized, 0},
                                Message{DG::PaletteClosed, 0}));
    DG::Palettes::ClearCalls();
}
