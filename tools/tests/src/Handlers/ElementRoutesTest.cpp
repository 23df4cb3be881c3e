// The tools add-on's element routes over the loopback address: which kinds have
// a route and with which operations, lists and deletions by host type, the
// record header from the host's element head, the host's current database
// around every request, and the story levels.
#include <gmock/gmock.h>

#include <sstream>

#include <json/reader.h>

#include "Api/ErrorCodes.h"
#include "Handlers/ElementHandler.h"
#include "src/Handlers/ElementRouteFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

class ElementRoutes : public ElementRouteTest {};

TEST_F(ElementRoutes, TwelveKindsHaveRoutesInOrderWithTheirOperationsAndOpeningsNone)
{
    m_addon->SetTestMode(true);
    const Json::Value page = Get("?format=json");
    // Searching backwards from position 0 can match only at the very start, so this keeps the
    // entries that begin with "element/". They stay in the page's order, which ElementsAre
    // compares one by one.
    std::vector<std::string> routes;
    for (const Json::Value& route : page["handlers"])
        if (route.asString().rfind("element/", 0) == 0)
            routes.push_back(route.asString());
    EXPECT_THAT(routes, ElementsAre("element/wall/(id)[list,get,modify,create,delete,sync-position]",
                            "element/slab/(id)[list,get,delete]", "element/door/(id)[list,get,delete]",
                            "element/window/(id)[list,get,delete]",
                            "element/column/(id)[list,get,delete,sync-position]",
                            "element/beam/(id)[list,get,delete,sync-position]", "element/roof/(id)[list,get,delete]",
                            "element/shell/(id)[list,get,delete]",
                            "element/skylight/(id)[list,get,delete,sync-position]",
                            "element/lamp/(id)[list,get,delete,sync-position]",
                            "element/object/(id)[list,get,modify,create,delete,sync-position]",
                            "element/zone/(id)[list,get,delete]"));
    // The list above already leaves openings out; this asks the route itself. Which failure it
    // answers is left open, as long as it is not 200.
    EXPECT_NE(Request("GET", "element/opening").status, 200);
}

TEST_F(ElementRoutes, AListAnswersTheKindsElementsInTheHostsOrderAndAnEmptyKindNull)
{
    const API_Guid first = builder.AddWall({});
    // The slab stands between the two walls, so a list that did not filter by type would show
    // three elements instead of two.
    builder.AddSlab({{0, 0}, {1, 0}, {1, 1}}, {});
    const API_Guid second = builder.AddWall({});
    Open();
    const Json::Value walls = Get("element/wall?array=1&attributes=0");
    ASSERT_EQ(walls["elements"].size(), 2u);
    EXPECT_EQ(walls["elements"][0]["header"]["id"].asString(), GuidString(first));
    EXPECT_EQ(walls["elements"][1]["header"]["id"].asString(), GuidString(second));
    // In jsoncpp a missing member also reads as null, so this holds whether the answer carries
    // "elements" as null or leaves it out.
    EXPECT_TRUE(Get("element/column")["elements"].isNull());
    // The two expected reads differ in their first number, one for the wall list and one for the
    // column list. Other reads may stand in the log beside them, hence the superset.
    EXPECT_THAT(Project().ReadCalls(), testing::IsSupersetOf({"ACAPI_Element_GetElemList 1 0 0 " + GuidString({}),
                                          "ACAPI_Element_GetElemList 2 0 0 " + GuidString({})}));
}

TEST_F(ElementRoutes, ADeletionWithOneBadIdDeletesNothingAndFailsWithTheHostsCode)
{
    const API_Guid kept = builder.AddWall({});
    const API_Guid other = builder.AddWall({});
    Open();
    // The second id comes from a wall added to the builder after Open: a well-formed GUID that the
    // opened project does not have. Both kinds of bad id must end in the same host code.
    const std::string cases[] = {"\"not a guid\"", "\"" + GuidString(builder.AddWall({})) + "\""};
    for (const std::string& bad : cases) {
        const HttpResponse response = Request("POST", "element/wall",
            "{\"delete_elements\": [\"" + GuidString(kept) + "\", " + bad + "]}");
        EXPECT_EQ(response.status, 500) << bad;
        Json::Value body;
        std::istringstream(response.body) >> body;
        EXPECT_EQ(body["error"].asInt(), APIERR_BADID) << bad;
        EXPECT_THAT(body["exception"].asString(), testing::HasSubstr("Failed to delete desired elements"));
        // The good id stands before the bad one in the list, so a handler that deleted one by one
        // until the first failure would already have lost this wall.
        EXPECT_NE(Project().FindElement(kept), nullptr) << bad;
    }
    // The same good id in a list without a bad one is deleted, which shows that the refusals above
    // came from the bad ids and not from the wall.
    EXPECT_EQ(Request("POST", "element/wall", "{\"delete_elements\": [\"" + GuidString(kept) + "\", \"" +
                                                  GuidString(other) + "\"]}").status, 200);
    EXPECT_EQ(Project().FindElement(kept), nullptr);
    EXPECT_EQ(Project().FindElement(other), nullptr);
}

TEST_F(ElementRoutes, APostToAKindThatIsNotWrittenAnswersABare200AndChangesNothing)
{
    Host::SlabData slab;
    slab.thickness = 0.25;
    const API_Guid guid = builder.AddSlab({{0, 0}, {1, 0}, {1, 1}}, slab);
    Open();
    // The body asks for layer 7 and another pen. The layer must still be 1 afterwards and the
    // project's change log empty, although the status is 200.
    const HttpResponse response = Request("POST", "element/slab/" + GuidString(guid),
        R"({"header": {"type": "slab", "layer": 7}, "attributes": {"contour_pen": "3"}})");
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(Element(guid).record.header.layer, 1);
    EXPECT_TRUE(Project().Edits().changes.empty());
}

TEST_F(ElementRoutes, TheCurrentDatabaseIsTheSameAfterEveryRequestFailedOnesIncluded)
{
    const API_Guid wall = builder.AddWall({});
    Open();
    // Reading this wall fails from here on, so both the wall list and the request for the single
    // wall end with 500.
    Element(wall).failingCalls["ACAPI_Element_Get"] = APIERR_GENERAL;
    // The 3D model is made current on purpose: a route that switched databases and did not switch
    // back, above all on its way out of a failure, would leave another type behind.
    const Host::DatabaseInfo model {Host::Model3DDatabase, API_Guid {}, {}};
    Project().SetCurrentDatabase(model);
    // Two requests fail on the wall that cannot be read, one succeeds on a kind without elements,
    // and one fails on an id that is not a GUID.
    const std::pair<std::string, int> requests[] = {
        {"element/wall", 500}, {"element/wall/" + GuidString(wall), 500}, {"element/slab", 200},
        {"element/wall/bad", 500}};
    for (const auto& [path, status] : requests) {
        Get(path, status);
        EXPECT_EQ(Project().CurrentDatabase().type, Host::Model3DDatabase) << path;
    }
}

// One wall and what its header must show. The story is given when the wall is built, the other
// numbers are written into its head after the project is open, and expected holds just the members
// to compare.
struct HeaderCase {
    const char* name;
    Int16 story;
    Int16 renovation;
    Int16 owner;
    Int16 lock;
    bool grouped;
    Json::Value expected;
};

// Builds a JSON object from name and value pairs, so that the expected members can be written
// inside the case table.
Json::Value Members(std::initializer_list<std::pair<const char*, Json::Value>> members)
{
    Json::Value value(Json::objectValue);
    for (const auto& [name, member] : members)
        value[name] = member;
    return value;
}

TEST_F(ElementRoutes, TheHeaderComesFromTheElementsHead)
{
    // A Teamwork id appears as text, 7 as "7". An owner of 0 means that the member is absent,
    // which is checked apart from the expected members.
    const HeaderCase cases[] = {
        {"floor -1, no group", -1, Host::RenovationNew, 0, 0, false,
            Members({{"floor", -1}, {"renovation", "new"}})},
        {"existing, Teamwork ids", 0, Host::RenovationExisting, 7, 7, false,
            Members({{"floor", 0}, {"renovation", "existing"}, {"team_owner", "7"}, {"team_lock", "7"}})},
        {"new alternative is new", 1, Host::RenovationNewAlternative, 0, 0, true,
            Members({{"floor", 1}, {"renovation", "new"}})},
        {"demolished", 0, Host::RenovationDemolished, 0, 0, false, Members({{"renovation", "demolished"}})},
        {"undefined", 0, Host::RenovationUndefined, 0, 0, false, Members({{"renovation", "undefined"}})},
    };
    // Runs parallel to cases: guids[i] is the wall of cases[i], which the two loops below rely on.
    std::vector<API_Guid> guids;
    for (const HeaderCase& c : cases)
        guids.push_back(builder.AddWall({}, 1, c.story));
    Open();
    const API_Guid group {0x11223344, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    // All heads are set before the first request, so each wall is read while its neighbours hold
    // different values.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Host::ElementHeader& head = Element(guids[i]).record.header;
        head.renovation = cases[i].renovation;
        head.reservationOwner = cases[i].owner;
        head.lockId = cases[i].lock;
        if (cases[i].grouped)
            head.group = group;
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Members outside the expected set are not compared, so the presence of group, team_owner
        // and hotlink is tested on its own. The layer is the 1 that AddWall was given.
        const Json::Value header = GetElement("wall", guids[i], "attributes=0&user_data=0")["header"];
        for (const std::string& member : cases[i].expected.getMemberNames())
            EXPECT_EQ(header[member], cases[i].expected[member]) << cases[i].name << " " << member;
        EXPECT_EQ(header.isMember("group"), cases[i].grouped) << cases[i].name;
        EXPECT_EQ(header.isMember("team_owner"), cases[i].owner != 0) << cases[i].name;
        EXPECT_EQ(header.isMember("hotlink"), false) << cases[i].name;
        EXPECT_EQ(header["layer"].asInt(), 1) << cases[i].name;
    }
}

TEST_F(ElementRoutes, FindStoryByLevelTakesTheStoryAtOrBelowTheLevel)
{
    builder.AddStory("First", 3.0); // above the ground floor at 0
    builder.AddStory("Second", 6.0);
    Open();
    ElementHandler handler;
    // The levels are 0, 3 and 6. 1.5 falls back to story 0, exactly 3.0 already belongs to story
    // 1, and 10.0 stays with the topmost. -2.0 has no story below it and gets the lowest one with
    // its level 0.
    const std::tuple<const char*, double, int, double> cases[] = {
        {"between the first two", 1.5, 0, 0.0},
        {"on a level", 3.0, 1, 3.0},
        {"above all", 10.0, 2, 6.0},
        {"below all", -2.0, 0, 0.0},
    };
    for (const auto& [name, level, story, storyLevel] : cases) {
        // No story has this level, so a call that left its output untouched would be noticed.
        double found = -99;
        EXPECT_EQ(handler.FindStoryByLevel(level, found), story) << name;
        EXPECT_EQ(found, storyLevel) << name;
    }
    EXPECT_EQ(handler.GetStoryLevel(2), 6.0);
    // There is no story 9; the answer is level 0 rather than a failure.
    EXPECT_EQ(handler.GetStoryLevel(9), 0.0);
    // One read serves all four searches and both level lookups: the handler keeps the stories it
    // has read, so it would not notice stories changed later in its life.
    EXPECT_THAT(Project().ReadCalls(), ElementsAre("GSTO 0x10000000"));
}

TEST_F(ElementRoutes, FindStoryByLevelWithoutStoriesAnswersStoryZeroAtLevelZero)
{
    // An empty story list must not be indexed: the search answers story 0 and still writes the
    // level, replacing the -99.
    Project().Stories().clear();
    ElementHandler handler;
    double found = -99;
    EXPECT_EQ(handler.FindStoryByLevel(4.0, found), 0);
    EXPECT_EQ(found, 0.0);
}

} // namespace
