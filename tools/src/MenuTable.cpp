/*
 * Keeps the menu rows in one constant array that serves the handed-out span, the lookup from menu
 * id to command code and the loop that sets the localised texts. A new menu therefore needs just a
 * row here, plus a case in the menu handler if its command is ECommandNone.
 */
#include "MenuTable.h"

#include <iterator>

#include "Api/HostFunctionList.h"
#include "Config/LocalizationManager.h"
#include "GS/UniString.h"
#include "ModuleState.h"

namespace ToolsMenus {

namespace {

using Code = LocalizedStringCode;

// The palette toggle sits where the host puts its own add-on palettes.
constexpr Int32 kPalettePosition = 12;

// The second id of a row must stay the first plus 100: LocalizeMenus computes it, 32527 giving
// 32627, and does not read the field.
constexpr MenuRow kMenus[] = {
    {32500, 32600, 0, Korvec::ECommandMaterial, Code::STR_MENU_BUILDING_MATERIAL, Code::STR_MENU_BUILDING_MATERIAL},
    {32501, 32601, 0, Korvec::ECommandPalette, Code::STR_MENU_COLOR_PALETTE, Code::STR_MENU_COLOR_PALETTE},
    {32502, 32602, 0, Korvec::ECommandSandwich, Code::STR_MENU_SANDWICH, Code::STR_MENU_SANDWICH},
    {32503, 32603, 0, Korvec::ECommandObject, Code::STR_MENU_OBJECT, Code::STR_MENU_OBJECT},
    {32504, 32604, 0, Korvec::ECommandCadastre, Code::STR_MENU_CADASTRAL, Code::STR_MENU_CADASTRAL},
    {32505, 32605, 0, Korvec::ECommandDetail, Code::STR_MENU_CAD_DETAILS, Code::STR_MENU_CAD_DETAILS},
    {32507, 32607, 0, Korvec::ECommandSetting, Code::STR_MENU_SETTINGS, Code::STR_MENU_SETTINGS},
    {32510, 32610, 0, Korvec::ECommandNone, Code::STR_MENU_EXPORT_THERMIQ, Code::STR_MENU_EXPORT_THERMIQ},
    {32512, 32612, 0, Korvec::ECommandWindLoad, Code::STR_MENU_WIND_LOAD, Code::STR_MENU_WIND_LOAD},
    {32514, 32614, 0, Korvec::ECommandReports, Code::STR_MENU_REPORTS, Code::STR_MENU_REPORTS},
    {32527, 32627, 0, Korvec::ECommandNone, Code::STR_MENU_SIGNING, Code::STR_MENU_SIGNING_TOOLTIP},
    {32590, 32690, kPalettePosition, Korvec::ECommandNone, Code::STR_MENU_KORVEX, Code::STR_MENU_KORVEX},
};

} // namespace

// The span points at static storage, so callers may keep it.
std::span<const MenuRow> MenuTable()
{
    return kMenus;
}

// ECommandNone is the answer both for an unknown id and for a row that carries that code; callers
// can't tell the two apart.
Korvec::AddonCommand FindMenuCommandCode(Int16 menuResId)
{
    for (const MenuRow& row : kMenus)
        if (row.menuResId == menuResId)
            return row.command;
    return Korvec::ECommandNone;
}

void SetMenuItemLocalizedText(Int16 resId, LocalizedStringCode text, Int32 itemIndex)
{
    Host_SetMenuItemText(resId, itemIndex, GS::UniString::FromWide(LocalizationManager::GetW(text)));
}

void LocalizeMenus()
{
    const std::string_view edition = ToolsModule::EditionName;
    for (const MenuRow& row : kMenus) {
        SetMenuItemLocalizedText(row.menuResId, row.menuText, 1);
        // The sum is an int and is cast back; the highest id, 32590, gives 32690, which still fits
        // an Int16 (at most 32767).
        SetMenuItemLocalizedText(Int16(row.menuResId + 100), row.promptText, 1);
        if (edition.empty())
            continue;
        // The edition name replaces the text set just above. Item and prompt are tested separately
        // because a row may use different codes for them, as the signing row does.
        if (row.menuText == Code::STR_MENU_KORVEX)
            Host_SetMenuItemText(row.menuResId, 1, GS::UniString::FromUtf8(edition));
        if (row.promptText == Code::STR_MENU_KORVEX)
            Host_SetMenuItemText(Int16(row.menuResId + 100), 1, GS::UniString::FromUtf8(edition));
    }
}

} // namespace ToolsMenus
