#pragma once
// The add-on's menu table: the twelve menus it registers with the host, in the
// order it registers them, with the command each one starts and the localised
// texts of its item and status-bar prompt. The prompt's string list is the
// menu's id + 100.
#include <span>

#include "Addon/AddonCommand.h"
#include "Config/LocalizedStringCode.h"
#include "GS/GSTypes.h"

namespace ToolsMenus {

struct MenuRow {
    Int16 menuResId;
    Int16 promptResId;
    Int32 position;
    // 0: the menu handler answers the menu itself.
    Korvec::AddonCommand command;
    LocalizedStringCode menuText;
    LocalizedStringCode promptText;
};

std::span<const MenuRow> MenuTable();

// The row's command code; 0 when no row has the menu id.
Korvec::AddonCommand FindMenuCommandCode(Int16 menuResId);

// Sets item `itemIndex` of the string list to the localised text; host errors
// are ignored.
void SetMenuItemLocalizedText(Int16 resId, LocalizedStringCode text, Int32 itemIndex);

// Every row's item and prompt in the user's language; with an edition name, the
// rows whose text is the plain "Korvex" show the edition's name instead.
void LocalizeMenus();

} // namespace ToolsMenus
