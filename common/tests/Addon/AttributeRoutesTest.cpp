// The attribute routes through a loopback client: which kinds get a route, the
// flags the query sets, and the answers built from the handler's results.
#include <gtest/gtest.h>

#include <thread>

#include "Addon/AttributeHandlerBase.h"
#include "Library/utils.h"
#include "Network/URI.h"
#include "support/AddonRouteFixture.h"
#include "support/AttributeHandlerDouble.h"

namespace korvex::test {
namespace {

// Checks the attribute routes at three levels: the route text of each kind, the flags read from a
// query, and whole requests over loopback. For the requests, the constructor gives the add-on its
// fixture attributes and starts it, but leaves the server to the test, because the declared kinds
// must be settled before StartServer. A request then reaches the handler double, whose recorded
// calls show what the route passed on.
class AttributeRoutesTest : public ::testing::Test, public AddonRouteFixture {
protected:
    AttributeRoutesTest()
    {
        addon.GiveAttributes(AttributeHandlerDouble::Fixture("Ifc/attributes.json"));
        StartAddon();
    }

    // The add-on holds the handler, so the reference is good only as long as the add-on lives.
    AttributeHandlerDouble& Attributes() { return *addon.Attributes(); }
};

TEST(AttributeRouteTextTest, EveryKindHasItsRouteAndStoryHasNoId)
{
    // Walks the enum by number with both ends included, so a kind added between them is covered
    // too.
    for (int value = EAttributePen; value <= EAttributeDesignOptionSet; ++value) {
        const auto type = static_cast<TAttributeType>(value);
        const std::wstring name = CUtils::StringUTF8ToWstring(AttributeTypeToString(type));
        // The route uses the kind's own name, as in attribute/building_material/(id); story is the
        // one without an id part.
        const std::wstring expected = type == EAttributeStory ? L"attribute/story" : L"attribute/" + name + L"/(id)";
        EXPECT_EQ(AttributeHandlerBase::RouteOf(type), expected) << value;
    }
}

TEST(AttributeFlagsTest, QueryKeysSetTheFlagsOfTheKind)
{
    struct Case {
        TAttributeType type;
        const char* query;
        int flags;
    };
    // Pens have the array flag on unless the query sets it to 0. Values are read as numbers: 2
    // counts as set, while yes and x count as 0. The keys pens, layers and definitions share the
    // flag 0x4, and each works only for its own kinds, so a layer with all three gets 0. For
    // missing_picture and filter_user_data an absent key gives no flag, 0 gives one flag and any
    // other number the opposite one: for a texture 0 gives 0x4000 and 2 gives 0x2000.
    const Case cases[] = {
        {EAttributePen, "", AttributeHandlerBase::FlagArray},
        {EAttributePen, "?array=0", 0},
        {EAttributeLayer, "", 0},
        {EAttributeLayer, "?array=1&details=1&user_data=2", 0x1000 | 0x1 | 0x2},
        {EAttributeLayer, "?details=yes", 0},
        {EAttributePenTable, "?pens=1", 0x4},
        {EAttributeLayerCombination, "?layers=1", 0x4},
        {EAttributeLine, "?definitions=1", 0x4},
        {EAttributeFill, "?definitions=1", 0x4},
        {EAttributeProfile, "?definitions=1", 0x4},
        {EAttributeLayer, "?definitions=1&pens=1&layers=1", 0},
        {EAttributeTexture, "?missing_picture=0", 0x4000},
        {EAttributeTexture, "?missing_picture=2", 0x2000},
        {EAttributeTexture, "", 0},
        {EAttributeTexture, "?filter_user_data=1", 0},
        {EAttributeBuildingMaterial, "?filter_user_data=0", 0x10000},
        {EAttributeBuildingMaterial, "?filter_user_data=3", 0x8000},
        {EAttributeBuildingMaterial, "?filter_user_data=x", 0x10000},
        {EAttributeBuildingMaterial, "?missing_picture=1", 0},
    };
    for (const Case& c : cases) {
        // The path is a filler, as the kind is passed separately and only the query matters.
        const URI uri(std::string("http://localhost/attribute/x") + c.query);
        EXPECT_EQ(AttributeHandlerBase::ReadFlags(c.type, uri), c.flags)
            << AttributeTypeToString(c.type) << c.query;
    }
}

TEST_F(AttributeRoutesTest, OnlyDeclaredKindsInRangeGetRoutes)
{
    // Replaces the fixture's kinds and must come before StartServer, which builds the routes. The
    // unknown kind and the raw value 21 must not keep the two ordinary kinds from being served.
    Attributes().DeclareTypes({EAttributeUnknown, EAttributePen, EAttributeStory,
        static_cast<TAttributeType>(21)});
    StartServer();
    EXPECT_EQ(Request("GET", "attribute/pen").status, 200);
    EXPECT_EQ(Request("GET", "attribute/story").status, 200);
    EXPECT_EQ(Request("GET", "attribute/layer").status, 404);
    // The fixture does hold this attribute; the 404 comes from its kind not being declared.
    EXPECT_EQ(Request("GET", "attribute/building_material/3").status, 404);
    // The kinds are asked for once, not again with each request.
    EXPECT_EQ(Attributes().CallsOf("types").size(), 1u);
}

TEST_F(AttributeRoutesTest, ReadsOneOrTheListOnTheMainThread)
{
    StartServer();
    HttpResponse response = Request("GET", "attribute/building_material/3?details=1");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(JsonOf(response)["name"], "Brick");
    // Without an id the same route returns the list.
    response = Request("GET", "attribute/surface_material");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(JsonOf(response)["attributes"][0]["name"], "Paint");

    const std::vector<AttributeCall> calls = Attributes().Calls();
    ASSERT_EQ(calls.size(), 3u); // types, get, list
    EXPECT_EQ(calls[1].flags, AttributeHandlerBase::FlagDetails);
    // The handler must run on the thread that acts as the host's main thread, here the test's own,
    // even though the request arrives through the server.
    for (const AttributeCall& call : calls)
        EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.operation;
}

TEST_F(AttributeRoutesTest, PostAnswersCreatedOrUpdated)
{
    StartServer();
    HttpResponse response = Request("POST", "attribute/surface_material", R"({"name": "Glass"})");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(JsonOf(response)["message"], "surface_materialItem created");
    EXPECT_EQ(JsonOf(response)["id"], "new-1");

    // An id in the path makes it an update, and the answer then carries no id.
    response = Request("POST", "attribute/surface_material/12", R"({"name": "Lacquer"})");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(JsonOf(response)["message"], "surface_material was updated");
    EXPECT_FALSE(JsonOf(response).isMember("id"));
    // Index 0 is the create above, index 1 this update.
    EXPECT_EQ(Attributes().CallsOf("set")[1].id, "12");
}

TEST_F(AttributeRoutesTest, RefusesBadBodiesMethodsAndUndeclaredKinds)
{
    StartServer();
    // A body that does not parse is refused before the handler is called, as the empty list of set
    // calls at the end confirms. The error is -2 here and -1 for an unsupported method, both with
    // status 400.
    HttpResponse response = Request("POST", "attribute/surface_material", "{not json");
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(JsonOf(response)["error"], -2);
    EXPECT_EQ(JsonOf(response)["message"], "Invalid data format. Must be well formatted JSON.");

    response = Request("DELETE", "attribute/surface_material/12");
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(JsonOf(response)["error"], -1);
    EXPECT_EQ(JsonOf(response)["message"], "Unsupported method");
    EXPECT_TRUE(Attributes().CallsOf("set").empty());
}

TEST_F(AttributeRoutesTest, FailureCodesAnswer500WithTheError)
{
    StartServer();
    struct Case {
        Json::Value out;
        const char* expected;
    };
    Json::Value withError(Json::objectValue);
    withError["error"] = 77;
    withError["error_message"] = "Failed to get attribute";
    Json::Value plain(Json::objectValue);
    plain["detail"] = "x";
    // The handler returns 5 in each row. An object that already has an error keeps it, so 77 is
    // not overwritten; an object without one gets 5 added; anything else, null included, is
    // wrapped under res beside the error.
    const Case cases[] = {
        {withError, R"({"error":77,"error_message":"Failed to get attribute"})"},
        {plain, R"({"detail":"x","error":5})"},
        {Json::Value("broken"), R"({"error":5,"res":"broken"})"},
        {Json::Value(), R"({"error":5,"res":null})"},
    };
    for (const Case& c : cases) {
        // Scripted again for each row, because it covers only the next answer.
        Attributes().ScriptNextAnswer(5, c.out);
        const HttpResponse response = Request("GET", "attribute/surface_material/12");
        EXPECT_EQ(response.status, 500);
        // Both sides are compared as parsed JSON, so key order and spacing do not matter.
        EXPECT_EQ(JsonOf(response), JsonOf(c.expected))
            << response.body;
    }
    // A failing write is answered like a failing read: status 500, with the handler's code 3 as
    // the error.
    Attributes().ScriptNextAnswer(3, Json::Value("refused"));
    const HttpResponse response = Request("POST", "attribute/surface_material", "{}");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(JsonOf(response)["error"], 3);
}

} // namespace
} // namespace korvex::test
