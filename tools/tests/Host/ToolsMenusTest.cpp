// KorvexTools.apx answers its menus in the host: the handler is installed for
// every row of its table, and an export menu of a build without the drawing
// export says so in the host's debug output and answers 0.
#include <gmock/gmock.h>

#include "Platform/DllSearchDirectory.h"
#include "support/HostFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

constexpr const char* kTools = "KorvexTools";

class ToolsMenus : public HostFixture {};

TEST_F(ToolsMenus, ExportMenusWithoutTheDrawingExportSaySoAndLeaveTheSearchDirectory)
{
    StartHost({"KorvexFakeBase", kTools});
    Platform::DllSearchDirectory::Set(L"/host/libraries");
    EXPECT_EQ(Host().InvokeMenu(kTools, 32510, 1), NoError);
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), L"/host/libraries");
    Platform::DllSearchDirectory::Set(L"");
    EXPECT_THAT(DebugLines("ExportCommandHandler"),
        ElementsAre("ExportCommandHandler: the Thermiq export (menu 32510) is not available in this build"));
}

TEST_F(ToolsMenus, EveryMenuOfTheTableHasItsHandler)
{
    StartHost({"KorvexFakeBase", kTools});
    int menus = 0;
    for (const HostRuntime::Menu& menu : Host().Menus().Menus()) {
        if (menu.addon != kTools)
            continue;
        ++menus;
        EXPECT_NE(menu.handler, nullptr) << menu.menuResId;
    }
    EXPECT_EQ(menus, 12);
}

} // namespace
