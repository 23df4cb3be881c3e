// "favorite/(id)": the folder tree of the host's favourites for every type or one,
// one favourite as an element record, and the refusals, each answered on the host's
// main thread (the fixture fails the test on a call from another thread).
#include <gmock/gmock.h>

#include <sstream>

#include <json/reader.h>
#include <json/writer.h>

#include "Api/ErrorCodes.h"
#include "src/Handlers/ElementRouteFixture.h"

namespace korvex::test {
namespace {

// Asks for favourites over HTTP against a project that SetUp fills with two walls, a door and a
// zone, at folder depths from none to two. The tests compare the answer's JSON, or its status
// line, with what that set must give, so a favourite added to SetUp changes the expected trees.
// The failing read also depends on the order in which they are added.
class FavoritesRoute : public ElementRouteTest {
protected:
    void SetUp() override
    {
        ElementRouteTest::SetUp();
        Add("Root wall", Host::WallElement, {});
        Add("Deep wall", Host::WallElement, {"A", "B"});
        Add("Door in A", Host::DoorElement, {"A"});
        Add("Zone", Host::ZoneElement, {});
    }
    // The folder names run from the outermost inwards: {"A", "B"} puts the favourite in B inside
    // A, and an empty list leaves it at the root.
    void Add(const char* name, Int32 type, std::vector<std::string> folder)
    {
        HostProject::Favourite favourite;
        favourite.name = GS::UniString::FromUtf8(name);
        favourite.element.record.header.type = type;
        for (const std::string& part : folder)
            favourite.folder.push_back(GS::UniString::FromUtf8(part));
        Project().Favourites().push_back(std::move(favourite));
    }
};

TEST_F(FavoritesRoute, TheTreeHoldsEachFavouriteInItsFolder)
{
    struct Case {
        const char* query;
        const char* tree;
    };
    // A folder shows up only where a favourite of the asked type lies in it or below it. For
    // walls, A has no "_favorites" of its own but stays as the way to B; for doors, both the root
    // list and B drop out. The type "opening" gives the same tree as no type.
    const Case cases[] = {
        {"favorite?type=opening",
            R"({"_favorites": ["Root wall", "Zone"], "A": {"_favorites": ["Door in A"], "B": {"_favorites": ["Deep wall"]}}})"},
        {"favorite", R"({"_favorites": ["Root wall", "Zone"], "A": {"_favorites": ["Door in A"], "B": {"_favorites": ["Deep wall"]}}})"},
        {"favorite?type=wall", R"({"_favorites": ["Root wall"], "A": {"B": {"_favorites": ["Deep wall"]}}})"},
        {"favorite?type=door", R"({"A": {"_favorites": ["Door in A"]}})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.query), ParseJson(c.tree)) << c.query;
}

TEST_F(FavoritesRoute, OneFavouriteIsAnElementRecord)
{
    const Json::Value answer = Get("favorite/Root%20wall");
    EXPECT_FALSE(answer.isMember("error")) << answer;
    EXPECT_TRUE(answer["element"].isMember("header")) << answer;
    EXPECT_TRUE(answer["element"].isMember("attributes")) << answer;
    EXPECT_TRUE(answer["element"].isMember("placement")) << answer;
}

TEST_F(FavoritesRoute, AZoneFavouriteIsNotSupported)
{
    // No host error code stands behind this refusal, so "error" is 0, and the reason has to be
    // read from the two texts.
    const Json::Value answer = Get("favorite/Zone", 500);
    EXPECT_FALSE(answer.isMember("element"));
    EXPECT_EQ(answer["error"], 0);
    EXPECT_THAT(answer["error_message"].asString(), testing::HasSubstr("Element type not supported"));
    EXPECT_THAT(answer["exception"].asString(), testing::HasSubstr("Element type not supported"));
}

TEST_F(FavoritesRoute, AnUnknownNameAndAFailingReadAnswerTheHostsCode)
{
    Json::Value answer = Get("favorite/Nothing", 500);
    EXPECT_EQ(answer["error"], APIERR_BADNAME);
    EXPECT_EQ(answer["error_message"], "Failed to get favorite details");
    // Entry 0 is "Root wall", the first one SetUp adds. The name is still known, so the code must
    // be the one set here and not APIERR_BADNAME.
    Project().Favourites()[0].element.failingCalls["ACAPI_Favorite_Get"] = APIERR_GENERAL;
    answer = Get("favorite/Root%20wall", 500);
    EXPECT_EQ(answer["error"], APIERR_GENERAL);
}

TEST_F(FavoritesRoute, APostIsAnUnknownRequest)
{
    // The path is one that a GET answers with a record, so the method alone causes the refusal.
    const HttpResponse response = Request("POST", "favorite/Root%20wall", "{}");
    EXPECT_EQ(response.status, 500);
    EXPECT_THAT(response.head, testing::StartsWith("HTTP/1.1 500 Unknown request\r\n"));
}

} // namespace
} // namespace korvex::test
