// KorvexTools.apx answers its menus in the host: the handler is installed for
// every row of its table, and the Thermiq export menu runs the export, which
// leaves the search directory as it was.
#include <gmock/gmock.h>

#include "DG/DialogScript.h"
#include "DG/FileDialog.h"
#include "Platform/DllSearchDirectory.h"
#include "support/HostFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

constexpr const char* kMenuTools = "KorvexTools";

class ToolsMenus : public HostFixture {};

TEST_F(ToolsMenus, TheThermiqExportOfAnEmptyProjectSummarisesOffersTheModelFileAndLeavesTheSearchDirectory)
{
    StartHost({"KorvexFakeBase", kMenuTools});
    Host().NewProject();
    DG::FileDialog::Reset();
    DG::DialogScript::Expect({"", {}, {}, ""});
    DG::FileDialog::ExpectChoice(std::nullopt);
    Platform::DllSearchDirectory::Set(L"/host/libraries");
    EXPECT_EQ(Host().InvokeMenu(kMenuTools, 32510, 1), NoError);
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), L"/host/libraries");
    Platform::DllSearchDirectory::Set(L"");
    EXPECT_EQ(DG::DialogScript::Shown().size(), 1u) << "the summary only: nothing to ask about";
    const std::vector<DG::ShownFileDialog> saves = DG::FileDialog::Shown();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_THAT(saves[0].extensions, ElementsAre("thmq"));
    DG::FileDialog::Reset();
}

TEST_F(ToolsMenus, EveryMenuOfTheTableHasItsHandler)
{
    StartHost({"KorvexFakeBase", kMenuTools});
    int menus = 0;
    for (const HostRuntime::Menu& menu : Host().Menus().Menus()) {
        if (menu.addon != kMenuTools)
            continue;
        ++menus;
        EXPECT_NE(menu.handler, nullptr) << menu.menuResId;
    }
    EXPECT_EQ(menus, 12);
}

} // namespace
