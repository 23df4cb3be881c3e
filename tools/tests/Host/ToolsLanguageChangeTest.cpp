// A language chosen in the web interface reaches the host: a POST of the language
// to the add-on's status route "localization", or of the setting "lang" to its
// route "config" (with the access token the bridge was given), puts the menus and
// their status-bar prompts into that language and tells the bridge to reload. The
// port and the token are what the bridge stand-in was started with when a menu
// opened a tool.
#include <gmock/gmock.h>

#include <string>

#include "LocalizedToolsFixture.h"
#include "support/HostLoopPump.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedEnvironment.h"

using namespace korvex::test;

namespace {

struct MenuTexts {
    Int16 menuResId;
    std::string item;
    std::string prompt;
};

class ToolsLanguageChange : public LocalizedToolsFixture {
protected:
    void ExpectMenus(const std::vector<MenuTexts>& expected, const char* language)
    {
        for (const MenuTexts& texts : expected) {
            const HostRuntime::Menu& menu = MenuOf(texts.menuResId);
            ASSERT_FALSE(menu.items.empty()) << texts.menuResId;
            ASSERT_FALSE(menu.prompts.empty()) << texts.menuResId;
            EXPECT_EQ(menu.items[0].ToUtf8(), texts.item) << language << " " << texts.menuResId;
            EXPECT_EQ(menu.prompts[0].ToUtf8(), texts.prompt) << language << " " << texts.menuResId;
        }
    }
};

std::size_t Occurrences(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

TEST_F(ToolsLanguageChange, ThePostedLanguageRelocalisesTheMenusAndPrompts)
{
    // The user interface starts in English whatever the machine's locale.
    const ScopedEnvironment locale("LC_ALL", std::string("en_GB.UTF-8"));
    const ScopedEnvironment record("KORVEX_BRIDGE_STANDIN_RECORD", BridgeRecordFile().string());
    StartFromFolder({{1, "en-GB", "en", "English", 9, "en"}, {2, "cs-CZ", "cs", "Čeština", 5, "cs"}},
        {
            {"STR_MENU_BUILDING_MATERIAL", 1, "Building materials"},
            {"STR_MENU_BUILDING_MATERIAL", 2, "Stavební materiály"},
            {"STR_MENU_REPORTS", 1, "Reports"},
            {"STR_MENU_REPORTS", 2, "Výkazy"},
            {"STR_MENU_SIGNING", 1, "Signing"},
            {"STR_MENU_SIGNING", 2, "Podepisování"},
            {"STR_MENU_SIGNING_TOOLTIP", 1, "Sign a document"},
            {"STR_MENU_SIGNING_TOOLTIP", 2, "Podepsat dokument"},
        });
    const std::vector<MenuTexts> english = {{32500, "Building materials", "Building materials"},
        {32514, "Reports", "Reports"}, {32527, "Signing", "Sign a document"}};
    const std::vector<MenuTexts> czech = {{32500, "Stavební materiály", "Stavební materiály"},
        {32514, "Výkazy", "Výkazy"}, {32527, "Podepisování", "Podepsat dokument"}};
    Host().NewProject();
    ExpectMenus(english, "at the start");

    const WebAccess access = OpenWebTool();
    ASSERT_NE(access.port, 0) << BridgeRecord();

    // The language route takes a language's name; the configuration route its
    // key "lang" among the settings.
    const struct {
        const char* route;
        std::string body;
        std::vector<MenuTexts> menus;
    } steps[] = {
        {"localization", "cs", czech},
        {"config", "{\"lang\": \"en-GB\"}", english},
    };
    std::size_t reloads = 0;
    for (const auto& step : steps) {
        const HttpResponse answer = PostToWebTool(access, step.route, step.body);
        ASSERT_EQ(answer.status, 200) << step.route << "\n" << answer.head;
        ExpectMenus(step.menus, step.route);
        ++reloads;
        EXPECT_TRUE(PumpUntil([this, reloads]() { return Occurrences(BridgeRecord(), "reload") >= reloads; }))
            << "the bridge is told to reload after " << step.route << ":\n" << BridgeRecord();
    }
}

} // namespace
