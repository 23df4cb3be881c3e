// After the start, the menus and their status-bar prompts carry the texts of the
// localisation database beside the add-on, and the palette's tooltips the same
// texts as the menus. The add-on is loaded from a folder of the test's own (a link
// to the built add-on), where its database lies.
#include <gmock/gmock.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "DG/Palette.h"
#include "support/HostFixture.h"
#include "support/LocalizationTestDb.h"

using namespace korvex::test;

namespace {

namespace fs = std::filesystem;

constexpr const char* kTools = "KorvexTools";

class ToolsMenuTexts : public HostFixture {
protected:
    ToolsMenuTexts()
    {
        std::string pattern = (fs::temp_directory_path() / "korvex-menu-texts-XXXXXX").string();
        m_folder = mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
    }
    ~ToolsMenuTexts() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    const HostRuntime::Menu& MenuOf(Int16 menuResId)
    {
        for (const HostRuntime::Menu& menu : Host().Menus().Menus())
            if (menu.addon == kTools && menu.menuResId == menuResId)
                return menu;
        throw std::runtime_error("no menu " + std::to_string(menuResId));
    }

    fs::path m_folder;
};

TEST_F(ToolsMenuTexts, MenusPromptsAndTooltipsCarryTheTextsOfTheDatabase)
{
    ASSERT_FALSE(m_folder.empty());
    if (void* loaded = dlopen("libKorvex_Common.so", RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        GTEST_SKIP() << "an add-on loaded earlier in this process left its library copy, which keeps the "
                        "localisation it read: run alone (CTest runs each test in a process of its own)";
    }
    fs::create_symlink(AddonFile(kTools), m_folder / "KorvexTools.apx");
    CreateLocalizationDb(m_folder / "korvextools_loc.db", {{1, "en-GB", "en", "English", 9, "en"}},
        {
            {"STR_MENU_BUILDING_MATERIAL", 1, "Materials of the test database"},
            {"STR_MENU_REPORTS", 1, "Reports of the test database"},
            {"STR_MENU_SIGNING", 1, "Signing of the test database"},
            {"STR_MENU_SIGNING_TOOLTIP", 1, "Sign a document (test database)"},
            {"STR_MENU_KORVEX", 1, "Palette of the test database"},
        });
    m_host = std::make_unique<HostRuntime::AddonHost>();
    ASSERT_EQ(Host().Load(m_folder / "KorvexTools.apx"), "");
    Host().Initialize();

    const std::vector<std::tuple<Int16, std::string, std::string>> expected = {
        {32500, "Materials of the test database", "Materials of the test database"},
        {32514, "Reports of the test database", "Reports of the test database"},
        {32527, "Signing of the test database", "Sign a document (test database)"},
        {32590, "Palette of the test database", "Palette of the test database"},
    };
    for (const auto& [menuResId, item, prompt] : expected) {
        const HostRuntime::Menu& menu = MenuOf(menuResId);
        ASSERT_FALSE(menu.items.empty()) << menuResId;
        ASSERT_FALSE(menu.prompts.empty()) << menuResId;
        EXPECT_EQ(menu.items[0].ToUtf8(), item) << menuResId;
        EXPECT_EQ(menu.prompts[0].ToUtf8(), prompt) << menuResId;
    }

    Host().NewProject();
    const std::vector<short> palettes = DG::Palettes::Ids();
    ASSERT_EQ(palettes.size(), 1u);
    EXPECT_EQ(DG::Palettes::Tooltip(palettes[0], 1), "Materials of the test database");
    EXPECT_EQ(DG::Palettes::Tooltip(palettes[0], 10), "Signing of the test database");
}

} // namespace
