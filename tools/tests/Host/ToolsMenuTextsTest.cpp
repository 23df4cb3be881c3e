// After the start, the menus and their status-bar prompts carry the texts of the
// localisation database beside the add-on, and the palette's tooltips the same
// texts as the menus.
#include <gmock/gmock.h>

#include "DG/Palette.h"
#include "LocalizedToolsFixture.h"

using namespace korvex::test;

namespace {

// Gives the add-on a small text database and reads its texts back where a user meets them: the
// menu items, their status-bar prompts and the tooltips of the palette. The menus are checked
// straight after the start; the palette has no window until a project is there, so its tooltips
// come last.
class ToolsMenuTexts : public LocalizedToolsFixture {};

TEST_F(ToolsMenuTexts, MenusPromptsAndTooltipsCarryTheTextsOfTheDatabase)
{
    StartFromFolder({{1, "en-GB", "en", "English", 9, "en"}},
        {
            {"STR_MENU_BUILDING_MATERIAL", 1, "Materials of the test database"},
            {"STR_MENU_REPORTS", 1, "Reports of the test database"},
            {"STR_MENU_SIGNING", 1, "Signing of the test database"},
            {"STR_MENU_SIGNING_TOOLTIP", 1, "Sign a document (test database)"},
            {"STR_MENU_KORVEX", 1, "Palette of the test database"},
        });

    // Each row is menu id, item text, prompt. Only the signing menu is given a tooltip text of its
    // own, so only its prompt differs from its item.
    const std::vector<std::tuple<Int16, std::string, std::string>> expected = {
        {32500, "Materials of the test database", "Materials of the test database"},
        {32514, "Reports of the test database", "Reports of the test database"},
        {32527, "Signing of the test database", "Sign a document (test database)"},
        {32590, "Palette of the test database", "Palette of the test database"},
    };
    for (const auto& [menuResId, item, prompt] : expected) {
        const HostRuntime::Menu& menu = MenuOf(menuResId);
        // The first entries are read below, so an empty list has to end the test here.
        ASSERT_FALSE(menu.items.empty()) << menuResId;
        ASSERT_FALSE(menu.prompts.empty()) << menuResId;
        EXPECT_EQ(menu.items[0].ToUtf8(), item) << menuResId;
        EXPECT_EQ(menu.prompts[0].ToUtf8(), prompt) << menuResId;
    }

    Host().NewProject();
    const std::vector<short> palettes = DG::Palettes::Ids();
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(DG::Palettes::Tooltip(palettes[0], 1), "Materials of the test database");
    // Button 10 shows the item text of menu 32527, not its longer prompt.
    EXPECT_EQ(DG::Palettes::Tooltip(palettes[0], 10), "Signing of the test database");
}

} // namespace
