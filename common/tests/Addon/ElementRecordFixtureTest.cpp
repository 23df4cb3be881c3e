// The element handler double fed from a JSON fixture: it lists the fixture's ids
// per kind and fills the parts asked for, so that decoration tests describe their
// host model in data.
#include <gtest/gtest.h>

#include "Elements/TDoorInfo.h"
#include "Elements/TWallInfo.h"
#include "support/ElementRecordFixture.h"
#include "support/GoldenJson.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

// Each test gets a handler double freshly loaded from elements.json by SetUp and calls its list
// and get methods directly, with no add-on or server between. The expected ids and quantities are
// values of that data file, so the two have to change together.
constexpr const char* kWallId = "2mYh0Q3bX4sO9kLp1aB7cD";

TStringId Id(const char* text)
{
    TStringId id;
    id = text;
    return id;
}

class ElementRecordFixtureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadFixture(handler,
            ParseJson(ReadFile(std::filesystem::path(KORVEX_TEST_DATA_DIR) / "Ifc" / "elements.json")));
    }

    ElementHandlerDouble handler;
};

TEST_F(ElementRecordFixtureTest, ListsTheFixtureIdsPerKind)
{
    // The stale entry proves that listing replaces what the vector held and does not append to it.
    std::vector<std::string> ids{"stale"};
    handler.ListWalls(ids);
    EXPECT_EQ(ids, std::vector<std::string>{kWallId});
    // The vector still holds the wall's id here, so an empty result shows that a kind without
    // entries clears it too.
    handler.ListSlabs(ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(ElementRecordFixtureTest, FillsOnlyThePartsAskedFor)
{
    TWallInfo wall(Id(kWallId));
    handler.GetWallInfo(ElementHandlerBase::FlagAttributes | ElementHandlerBase::FlagQuantities, &wall);
    EXPECT_EQ(wall.attributes.structure.structure_type, TStructureRef::EComposite);
    EXPECT_STREQ(static_cast<const char*>(wall.attributes.structure.id), "5");
    EXPECT_EQ(wall.quantities.volume.gross, 3.5);
    EXPECT_EQ(wall.quantities.length.max, 5.0);
    ASSERT_EQ(wall.quantities.GetLayersCount(), 3);
    EXPECT_STREQ(static_cast<const char*>(wall.quantities.GetLayer(2).building_material), "3");
    EXPECT_EQ(wall.quantities.GetLayer(1).volume, 0.5);
    // User data was not asked for.
    EXPECT_TRUE(wall.user_data.IsDefault());

    // A second, empty info is used so that nothing filled by the first call can satisfy or spoil
    // these checks.
    TWallInfo withUserData(Id(kWallId));
    handler.GetWallInfo(ElementHandlerBase::FlagUserData, &withUserData);
    EXPECT_FALSE(withUserData.user_data.IsDefault());
    EXPECT_FALSE(withUserData.quantities.HasLayers());
}

TEST_F(ElementRecordFixtureTest, FillsOpeningLevelsAndThrowsForAChosenElement)
{
    TWindowInfo window(Id("0aWin000000000000000001"));
    // 60 is 0x4 + 0x8 + 0x10 + 0x20, a set of part flags that includes the quantities checked
    // below.
    handler.GetWindowInfo(60, &window);
    EXPECT_EQ(window.quantities.head_height.reveal, 2.05);
    EXPECT_EQ(window.quantities.reveal.height, 1.5);
    EXPECT_EQ(window.quantities.surface.net, 1.75);

    handler.FailOn(kWallId);
    TWallInfo wall(Id(kWallId));
    EXPECT_THROW(handler.GetWallInfo(60, &wall), KXException);
    // The window's get and the wall's get that threw: a call is recorded even when it fails.
    EXPECT_EQ(handler.CallsOf("get").size(), 2u);
}

} // namespace
} // namespace korvex::test
