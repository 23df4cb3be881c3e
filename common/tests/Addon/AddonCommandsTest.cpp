#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Addon/AddonCommand.h"
#include "Addon/AddonWaits.h"
#include "Addon/CAddOnLogic.h"
#include "Network/MultipartBody.h"
#include "Platform/WindowFocus.h"
#include "support/BridgeFixture.h"
#include "support/HostLoopPump.h"

namespace korvex::test {
namespace {

using AddonCommandsTest = BridgeFixture;

// Decodes one recorded event, such as "event=config&tool=reload", so that the checks can read its
// parts by name whatever their order.
MultipartBody Event(const std::string& text)
{
    MultipartBody body;
    body.ParseURLEncoded(text);
    return body;
}

bool Called(TestAddon& addon, const std::string& slot)
{
    const auto slots = addon.SlotCalls();
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

TEST_F(AddonCommandsTest, CodesOpenTheirToolsInTheRunningBridge)
{
    // The events are compared with this table by position. The last row is a code without a tool:
    // it is still answered with 0 and sent as an "open tool" event with an empty tool.
    const std::vector<std::pair<Korvec::AddonCommand, std::wstring>> table{
        {Korvec::ECommandDataVerification, L"tools/data-verification"},
        {Korvec::ECommandReports, L"tools/reports"},
        {Korvec::ECommandVelmoraSettings, L"velmora/settings"},
        {Korvec::ECommandVelmoraInstanceAssignment, L"velmora/instance-assignment"},
        {Korvec::ECommandVelmoraTypeAssignment, L"velmora/type-assignment"},
        {Korvec::ECommandVelmoraEstimations, L"velmora/estimations"},
        {Korvec::ECommandPalette, L"palette"},
        {Korvec::ECommandMaterial, L"material"},
        {Korvec::ECommandSandwich, L"sandwich"},
        {Korvec::ECommandSetting, L"setting"},
        {Korvec::ECommandSettingOffline, L"client://setting/offline"},
        {Korvec::ECommandSigning, L"tools/signing"},
        {Korvec::ECommandCadastre, L"cadastre"},
        {Korvec::ECommandIfcTranslatorHelp, L"help/ifc-translator"},
        {Korvec::ECommandObject, L"object"},
        {Korvec::ECommandWindLoad, L"tools/wind-load"},
        {static_cast<Korvec::AddonCommand>(12345), L""},
    };
    // The bridge takes every event before it is asked to exit.
    AddonWaits::ScaleForTests(1);
    Start();
    // This starts the bridge, so "detail" is found on the command line of the run and not among
    // its events; the table's codes then all go to the running bridge.
    ASSERT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 0);
    // Clearing the foreground first makes the check after the loop meaningful: the bridge's window
    // can be in front only because the commands brought it there.
    Platform::WindowFocus::SetForeground(Platform::NoWindow);
    for (const auto& [code, tool] : table)
        EXPECT_EQ(addon->ExecuteAddonCommand(code), 0);
    EXPECT_EQ(Platform::WindowFocus::Foreground(), Platform::WindowHandle{4660});
    addon->CloseCefWindow();

    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(BridgeFixture::Pair(runs[0], "tool"), "detail");
    // The run may record more events than the table has rows, so only a lower bound is asked for;
    // it also keeps the indexing below in range.
    ASSERT_GE(runs[0].events.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const MultipartBody event = Event(runs[0].events[i]);
        EXPECT_EQ(event.GetPart(L"event"), L"open tool");
        EXPECT_EQ(event.GetPart(L"tool"), table[i].second);
    }
}

TEST_F(AddonCommandsTest, CodeZeroDoesNothing)
{
    Start();
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandNone), -1);
    EXPECT_TRUE(BridgeRuns().empty());
    EXPECT_NE(Log().find("SCOPE Started ExecuteAddonCommand 0"), std::string::npos);
    // Code 0 leaves the function early with -1, so the log has the line for its start but none for
    // its finish.
    EXPECT_EQ(Log().find("SCOPE FINISHED ExecuteAddonCommand 0"), std::string::npos);
}

TEST_F(AddonCommandsTest, ReloadIsAnEventForTheNextBridge)
{
    AddonWaits::ScaleForTests(1);
    Start();
    // No bridge is running yet. The reload must not start one, but it must not be lost either: it
    // is kept and becomes the first event of the bridge that the next command starts.
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandReloadConfig), 0);
    EXPECT_TRUE(BridgeRuns().empty());
    EXPECT_FALSE(Called(*addon, "OnBeforeCefBridgeStart"));
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("client://setting/offline"), 0);
    addon->CloseCefWindow();
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(BridgeFixture::Pair(runs[0], "tool"), "client://setting/offline");
    ASSERT_FALSE(runs[0].events.empty());
    EXPECT_EQ(Event(runs[0].events[0]).GetPart(L"event"), L"config");
    EXPECT_EQ(Event(runs[0].events[0]).GetPart(L"tool"), L"reload");
    EXPECT_NE(Log().find("SCOPE FINISHED ExecuteAddonCommand client://setting/offline"), std::string::npos);
}

TEST_F(AddonCommandsTest, PluginUpdatesReachThePluginCheck)
{
    Start();
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandCheckPluginUpdates), 7);
    EXPECT_TRUE(Called(*addon, "CheckForPluginUpdates"));
    EXPECT_TRUE(BridgeRuns().empty());
}

TEST_F(AddonCommandsTest, PartnerExportRunsOnTheMainThread)
{
    Start("", true, true);
    EXPECT_TRUE(addon->VelmoraExportRRFFile());
    // The same export asked for from a worker: it needs this thread to pump, and both calls must
    // be recorded with this thread's id.
    EXPECT_TRUE(PumpWhile([this]() { return addon->VelmoraExportRRFFile(); }));
    const auto threads = addon->ExportThreads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[1], std::this_thread::get_id());
    addon->StopConcurrentServices();
    // After the stop the export is refused on the main thread as well as from a worker, and the
    // count of two below shows that neither call ran it.
    EXPECT_FALSE(addon->VelmoraExportRRFFile());
    EXPECT_FALSE(PumpWhile([this]() { return addon->VelmoraExportRRFFile(); }));
    EXPECT_EQ(addon->ExportThreads().size(), 2u);
}

} // namespace
} // namespace korvex::test
