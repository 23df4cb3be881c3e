// What the add-on object knows of itself and its host once the status handler's
// add-on info is complete: the host's version on the bridge's command line and in
// the items-version query, the add-on's name, the server's name; message 13
// bringing the bridge's window forward; the temporary folder going with the
// add-on. The host's version is cached process-wide, so its cases run in order
// in one test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Addon/AddonBase.h"
#include "Platform/WindowFocus.h"
#include "support/BridgeFixture.h"
#include "support/HostLoopPump.h"
#include "utils.h"

namespace korvex::test {
namespace {

using BridgeIdentityTest = BridgeFixture;

Json::Value HostInfo()
{
    Json::Value info(Json::objectValue);
    info["NAME"] = "Korvex Stavby";
    info["SERVER"] = "ArchiCAD";
    info["SERVER_VERSION"] = 21;
    info["SERVER_LANGUAGE"] = "CZE";
    return info;
}

// A port range of this process's own, away from the tools add-on's.
int PortRangeStart()
{
    return 40000 + static_cast<int>((getpid() * 7) % 20000);
}

TEST_F(BridgeIdentityTest, TheHostsVersionAndTheAddonsNameComeFromTheAddonInfo)
{
    {
        TestAddon partial;
        partial.GiveAddonInfo(HostInfo(), false);
        partial.InitAddon(nullptr, "archicad", "", nullptr, false);
        partial.InitServer(PortRangeStart(), 100);
        EXPECT_EQ(AddonBase::GetApplicationVersion(), L"unknown") << "a partial info says nothing";
        EXPECT_EQ(partial.GetAddonName(), L"Korvex Tools");
        EXPECT_EQ(partial.GetServerName(), AddonBase::ServerName);
    }

    addonInfo = HostInfo();
    Start();
    EXPECT_EQ(addon->GetAddonName(), L"Korvex Stavby");
    EXPECT_EQ(addon->GetAddonId(), "Korvex Stavby");
    EXPECT_EQ(AddonBase::GetApplicationVersion(), L"21");
    EXPECT_NE(addon->GetItemsVersionUrl().find("&version=21"), std::string::npos) << addon->GetItemsVersionUrl();
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("detail"), 0);
    const std::vector<StandInRun> runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Pair(runs[0], "version"), "21");
    addon.reset();

    TestAddon served;
    Json::Value later = HostInfo();
    later["SERVER_VERSION"] = 27;
    served.GiveAddonInfo(later, true);
    served.InitAddon(nullptr, "archicad", "", nullptr, false);
    served.InitServer(PortRangeStart(), 100);
    EXPECT_EQ(served.GetServerName(), "Korvex Stavby 1.2.3 - ArchiCAD 27 CZE");
    EXPECT_EQ(AddonBase::GetApplicationVersion(), L"21") << "once known, the version is kept";
}

TEST_F(BridgeIdentityTest, MessageThirteenBringsTheBridgeWindowForward)
{
    Start();
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("detail"), 0);
    const auto bridgeWindow = static_cast<Platform::WindowHandle>(std::stoull(StandInWindow));
    Platform::WindowFocus::SetForeground(static_cast<Platform::WindowHandle>(MainWindow));
    addon->ShowCefWindow();
    EXPECT_TRUE(PumpUntil([&] { return Platform::WindowFocus::Foreground() == bridgeWindow; }));
    EXPECT_EQ(addon->HandledMessages().back(), AddonBase::EShowCef);
}

TEST_F(BridgeIdentityTest, TheTemporaryFolderGoesWithTheAddon)
{
    Start();
    const std::filesystem::path left =
        std::filesystem::path(CUtils::WstringToStringUTF8(CUtils::GetTempPathKX())) / "download" / "left.svg";
    std::filesystem::create_directories(left.parent_path());
    std::ofstream(left) << "<svg/>";
    ASSERT_TRUE(std::filesystem::exists(left));
    addon.reset();
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_FALSE(std::filesystem::exists(left.parent_path()));
}

} // namespace
} // namespace korvex::test
