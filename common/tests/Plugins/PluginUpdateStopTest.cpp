// An update run whose plug-in service sends the download, or the check list, a
// byte at a time: the download is over by its time-out, the check list by the
// bound of a query, and stopping the manager ends either at once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Plugins/PluginManager.h"
#include "Plugins/PluginModule.h"
#include "support/DrippingPeer.h"
#include "support/LoopbackPeer.h"
#include "support/PluginFixture.h"
#include "support/ScopedMainThread.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

using Clock = std::chrono::steady_clock;

// What a bounded or stopped run may take on a loaded machine, far below what the
// service drips.
constexpr int kEndBoundMs = 20000;

// The service: the check list offers an update of every plug-in; its download drips.
std::string CheckListAnswer(const std::string& request)
{
    if (request.find(" /plugin/check-list") == std::string::npos)
        return std::string();
    return LoopbackPeer::Response(200, "Content-Type: application/json\r\n", "{\"A\":{\"update_available\":true}}");
}

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class PluginProcessUpdateStops : public ::testing::Test {
protected:
    PluginProcessUpdateStops()
    {
        CKXLogger::ReinitializeForTests();
        folders.Place(PluginFixture::V120, folders.Shared(), "A");
        addon.InitAddon(nullptr, "archicad", "", service.Url("/").c_str(), false);
    }

    ~PluginProcessUpdateStops() override { AddonWaits::ScaleForTests(1); }

    ScopedMainThread mainThread;
    PluginFolders folders;
    DrippingPeer service{DrippingPeer::LongAnswerHead, true, CheckListAnswer};
    TestAddon addon{false};
};

TEST_F(PluginProcessUpdateStops, StoppingTheManagerEndsADownloadUnderWay)
{
    auto manager = std::make_unique<PluginManager>(&addon, false);
    ASSERT_TRUE(service.AwaitDripping());
    const auto start = Clock::now();
    manager->StopUpdates();
    EXPECT_LT(MillisecondsSince(start), kEndBoundMs);
    EXPECT_EQ(manager->FindPlugin(L"A")->productVersion.ToString(), "1.2.0");
}

TEST_F(PluginProcessUpdateStops, ADownloadIsOverByItsTimeOutHoweverTheServiceSpacesTheBytes)
{
    // The download's 30 minutes become 1.8 s. The run is not joined meanwhile: a
    // join that times out would stop it.
    AddonWaits::ScaleForTests(1000);
    auto manager = std::make_unique<PluginManager>(&addon, false);
    EXPECT_TRUE(PluginWaitFor([] { return PluginLog().find("A plugin download failed") != std::string::npos; },
        kEndBoundMs)) << PluginLog();
    EXPECT_EQ(manager->FindPlugin(L"A")->productVersion.ToString(), "1.2.0");
}

// The service sends the head of every answer and then drips its body: the check
// list too.
class PluginProcessCheckListBound : public ::testing::Test {
protected:
    PluginProcessCheckListBound()
    {
        CKXLogger::ReinitializeForTests();
        folders.Place(PluginFixture::V120, folders.Shared(), "A");
        addon.InitAddon(nullptr, "archicad", "", service.Url("/").c_str(), false);
    }

    ~PluginProcessCheckListBound() override { AddonWaits::ScaleForTests(1); }

    ScopedMainThread mainThread;
    PluginFolders folders;
    DrippingPeer service{DrippingPeer::LongAnswerHead, true};
    TestAddon addon{false};
};

TEST_F(PluginProcessCheckListBound, ACheckListThatDripsEndsTheRunByTheQueryBound)
{
    // A query's 20 s become 2 s, the shortest a scaled query gets. A check command
    // waits for the run under way, as a configuration change does: it returns
    // once that run has ended.
    AddonWaits::ScaleForTests(20);
    auto manager = std::make_unique<PluginManager>(&addon, false);
    ASSERT_TRUE(service.AwaitDripping());
    const auto start = Clock::now();
    manager->CheckForPluginUpdates();
    EXPECT_LT(MillisecondsSince(start), kEndBoundMs) << "the service drips for " << DrippingPeer::DripMs / 1000 << " s";
    EXPECT_NE(PluginLog().find("Failed to check plugin updates"), std::string::npos) << PluginLog();
    EXPECT_FALSE(manager->IsUpdateCheckDone());
    EXPECT_EQ(manager->FindPlugin(L"A")->productVersion.ToString(), "1.2.0");
}

} // namespace
} // namespace korvex::test
