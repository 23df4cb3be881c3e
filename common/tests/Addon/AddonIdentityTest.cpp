// What the add-on object knows of itself and its host from the status handler's
// add-on info: the host's version on the bridge's command line and in the
// items-version query, the add-on's name, the server's name; message 13 bringing
// the bridge's window forward; the temporary folder going with the add-on.
// The host's version is cached for the whole process, so its cases run in order
// in one test, and the fixture forgets it when the test's add-on is gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Addon/AddonBase.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "Platform/WindowFocus.h"
#include "support/BridgeFixture.h"
#include "support/HostLoopPump.h"

namespace korvex::test {
namespace {

class AddonIdentityTest : public BridgeFixture {
protected:
    ~AddonIdentityTest() override
    {
        addon.reset();
        AddonBase::ForgetApplicationVersion();
    }
};

// The members a host adds to the add-on info.
Json::Value HostInfo()
{
    Json::Value info(Json::objectValue);
    info["NAME"] = "Korvex Stavby";
    info["SERVER"] = "ArchiCAD";
    info["SERVER_VERSION"] = 21;
    info["SERVER_LANGUAGE"] = "CZE";
    return info;
}

// Starts the add-on and its routes (InitServer) on a port range of this process.
void Serve(TestAddon& addon)
{
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    addon.InitServer(30000 + static_cast<int>((getpid() * 41) % 25000), 200);
    ASSERT_FALSE(addon.GetPorts().empty());
}

TEST_F(AddonIdentityTest, TheHostsVersionAndTheAddonsNameComeFromTheAddonInfo)
{
    {
        TestAddon partial;
        partial.GiveAddonInfo(HostInfo(), false);
        Serve(partial);
        EXPECT_EQ(AddonBase::GetApplicationVersion(), L"unknown") << "a partial info says nothing";
        EXPECT_EQ(partial.GetAddonName(), L"Korvex Tools");
        EXPECT_EQ(partial.GetAddonId(), "Korvex Tools");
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
    EXPECT_EQ(Pair(runs[0], "caption"), "Korvex Stavby");
    addon.reset();

    TestAddon later;
    Json::Value newer = HostInfo();
    newer["SERVER_VERSION"] = 27;
    later.GiveAddonInfo(newer, true);
    Serve(later);
    EXPECT_EQ(later.GetServerName(), "Korvex Stavby 1.2.3 - ArchiCAD 27 CZE");
    EXPECT_EQ(AddonBase::GetApplicationVersion(), L"21") << "once known, the version is kept";
}

TEST_F(AddonIdentityTest, TheServerIsNamedFromTheCompleteAddonInfo)
{
    struct Case {
        const char* members;
        bool complete;
        const char* serverName;
    };
    const Case cases[] = {
        {"{}", true, "Korvex Tools 1.2.3 - "},
        {R"({"SERVER": "ArchiCAD", "SERVER_LANGUAGE": "CZE"})", true, "Korvex Tools 1.2.3 - ArchiCAD CZE"},
        {R"({"NAME": "Korvex Stavby", "SERVER": "3D Engine"})", true, "Korvex Stavby 1.2.3 - 3D Engine"},
        {R"({"SERVER": "ArchiCAD"})", false, AddonBase::ServerName},
    };
    for (const Case& c : cases) {
        TestAddon served;
        Json::Value members;
        std::string errors;
        ASSERT_TRUE(JsonUtils::Parse(c.members, members, errors)) << c.members;
        served.GiveAddonInfo(members, c.complete);
        Serve(served);
        EXPECT_EQ(served.GetServerName(), c.serverName) << c.members;
    }

    // A new software version has the info read again.
    TestAddon served;
    served.GiveAddonInfo(Json::Value(Json::objectValue), false);
    Serve(served);
    Json::Value members;
    members["SERVER"] = "ArchiCAD";
    members["SERVER_LANGUAGE"] = "ENG";
    served.GiveAddonInfo(members, true);
    EXPECT_EQ(served.GetServerName(), AddonBase::ServerName) << "the info read at start stays cached";
    served.SetSoftwareVersion(L"27");
    EXPECT_EQ(served.GetServerName(), "Korvex Tools 1.2.3 - ArchiCAD ENG");
}

TEST_F(AddonIdentityTest, MessageThirteenBringsTheBridgeWindowForward)
{
    Start();
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("detail"), 0);
    const auto bridgeWindow = static_cast<Platform::WindowHandle>(std::stoull(StandInWindow));
    Platform::WindowFocus::SetForeground(static_cast<Platform::WindowHandle>(MainWindow));
    addon->ShowCefWindow();
    EXPECT_TRUE(PumpUntil([&] { return Platform::WindowFocus::Foreground() == bridgeWindow; }));
    EXPECT_EQ(addon->HandledMessages().back(), AddonBase::EShowCef);
}

TEST_F(AddonIdentityTest, TheTemporaryFolderIsEmptiedWhenTheAddonGoes)
{
    Start();
    const std::filesystem::path temp = CUtils::WstringToStringUTF8(CUtils::GetTempPathKX());
    const std::filesystem::path left = temp / "download" / "left.svg";
    std::filesystem::create_directories(left.parent_path());
    std::ofstream(left) << "<svg/>";
    ASSERT_TRUE(std::filesystem::exists(left));
    addon.reset();
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_FALSE(std::filesystem::exists(left.parent_path()));
    EXPECT_TRUE(std::filesystem::is_directory(temp)) << "the folder itself stays";
}

} // namespace
} // namespace korvex::test
