/*
 * Checks that the report of outdated items starts the data verification tool only when the user
 * answers Yes, with one brick as the outdated item.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Addon/VersionedItemsHandler.h"
#include "support/AttributeHandlerDouble.h"
#include "support/BridgeFixture.h"

namespace korvex::test {
namespace {

using ItemsVersionReportTest = BridgeFixture;

std::vector<VersionedItemEntry> Outdated()
{
    std::vector<VersionedItemEntry> outdated(1);
    outdated[0].name = L"Brick";
    outdated[0].type = EAttributeBuildingMaterial;
    outdated[0].internal_id = "7";
    return outdated;
}

TEST_F(ItemsVersionReportTest, OnlyYesOpensTheDataVerificationTool)
{
    Start();
    AttributeHandlerDouble attributes;
    VersionedItemsHandler handler(&attributes, addon.get());
    std::vector<VersionedItemEntry> outdated = Outdated();
    ui->QueueAnswer(Platform::DialogAnswer::No);
    handler.OnOutdatedVersionedItems(outdated);
    EXPECT_TRUE(BridgeRuns().empty());

    // The same handler and list go in again, so the answer is the one thing that changed; two
    // messages in total show that the No round asked too.
    ui->QueueAnswer(Platform::DialogAnswer::Yes);
    handler.OnOutdatedVersionedItems(outdated);
    const std::vector<StandInRun> runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Pair(runs[0], "tool"), "tools/data-verification");
    EXPECT_EQ(ui->Messages().size(), 2u);
}

} // namespace
} // namespace korvex::test
