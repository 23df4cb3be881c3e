// The element routes through a loopback client, with the add-on marshalling
// requests to the main thread (the test's thread, which pumps the HostLoop) and
// without.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>
#include <string>
#include <thread>

#include "Addon/AddonBase.h"
#include "Addon/ElementHandlerBase.h"
#include "Addon/IWallHandler.h"
#include "Diagnostics/exceptions.h"
#include "Formats/CompactJsonWriter.h"
#include "Library/utils.h"
#include "Platform/HostLoop.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/HostLoopPump.h"
#include "support/ElementRecordFixture.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

// Sends raw HTTP requests to a running TestAddon and compares each answer with the calls and undo
// steps recorded behind it. The fixture starts a server for each test, stores three walls and
// takes the access token that Request sends along. Request also keeps the main thread pumping
// while the client waits, without which marshalled handlers could not run. The route tests run
// once with marshalling and once without; the last tests call the handler classes directly. Parse
// errors are dropped here, so a body that is not JSON shows only in the checks on the returned
// value.
Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    return value;
}

class ElementRoutesTest : public ::testing::TestWithParam<bool> {
protected:
    ElementRoutesTest() : addon(GetParam())
    {
        // Empties the host loop first, so that work left by an earlier test does not run inside
        // this one.
        Platform::HostLoop::Drain();
        addon.InitAddon(nullptr, "archicad", "", nullptr, false);
        // The first port depends on the process id, which keeps test processes running side by
        // side apart. The result lies in 30000 to 54999: process 1000 gives 31000 % 25000 = 6000,
        // so port 36000, and process 1001 starts 31 ports higher.
        addon.InitServer(30000 + static_cast<int>((getpid() * 31) % 25000), 200);
        const std::vector<int> ports = addon.GetPorts();
        // The port really opened is read back from the add-on. Without one it stays 0, so the
        // requests fail in place of back() being called on an empty vector.
        port = ports.empty() ? 0 : ports.back();
        token = addon.GenerateCEFAccessToken();
        addon.Elements()->Store(EElementWall, {"w1", "w2", "w3"});
    }

    bool Marshalled() const { return GetParam(); }

    // The target is given without its leading slash. The content headers are written for POST
    // alone, so a body passed with another method would go out without a length.
    HttpResponse Request(const std::string& method, const std::string& target, const std::string& body = "")
    {
        std::string request = method + " /" + target + " HTTP/1.1\r\nHost: localhost\r\n" +
            AddonBase::AccessTokenHeader + ": " + token + "\r\n";
        if (method == "POST")
            request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        request += "\r\n" + body;
        // The main thread pumps while the client waits: marshalled handlers run here.
        return PumpWhile([this, request]() { return Exchange(port, request, 20000); });
    }

    // The status check is an EXPECT, so a wrong status is reported together with the body and the
    // test goes on with whatever parses.
    Json::Value Get(const std::string& target, int expectedStatus = 200)
    {
        const HttpResponse response = Request("GET", target);
        EXPECT_EQ(response.status, expectedStatus) << target << "\n" << response.body;
        return ParseJson(response.body);
    }

    // Members are built in this order and destroyed in reverse. The main thread and the scripted
    // user interface are therefore in place before the add-on is built, and outlast it.
    ScopedMainThread mainThread;
    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scopedUi{ui};
    TestAddon addon;
    int port = 0;
    std::string token;
};

TEST_P(ElementRoutesTest, ReadsElementsWithTheFlagsOfTheQuery)
{
    struct Case {
        const char* target;
        std::vector<std::string> members; // of the element answered
        int flags;                        // passed to the kind's get
    };
    const int single = ElementHandlerBase::SingleElement;
    // Attributes (0x4) and user data (0x10) are read unless the query sets them to 0; the other
    // parts are read only on request. geometry=2 switches geometry on, while geometry=true leaves
    // it off. The last case drops both defaults and adds four parts, 0x2 + 0x8 + 0x20 + 0x40 =
    // 0x6A.
    const Case cases[] = {
        {"element/wall/w2", {"attributes", "header", "user_data"}, single | 0x4 | 0x10},
        {"element/wall/w2?attributes=0", {"header", "user_data"}, single | 0x10},
        {"element/wall/w2?geometry=true", {"attributes", "header", "user_data"}, single | 0x4 | 0x10},
        {"element/wall/w2?geometry=2&user_data=0", {"attributes", "geometry", "header"}, single | 0x1 | 0x4},
        {"element/wall/w2?placement=1&quantities=1&ifc=1&solid_operations=1&attributes=0&user_data=0",
            {"header", "ifc", "placement", "quantities", "solid_operations"}, single | 0x2 | 0x8 | 0x20 | 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The call log grows over all cases, so each case compares with the count before its own
        // request and must add exactly one get.
        const size_t before = addon.Elements()->CallsOf("get").size();
        const Json::Value element = Get(c.target);
        // JsonCpp returns member names sorted, so the expected names are written in alphabetical
        // order.
        EXPECT_EQ(element.getMemberNames(), c.members);
        EXPECT_EQ(element["header"]["id"].asString(), "w2");
        const std::vector<ElementCall> gets = addon.Elements()->CallsOf("get");
        ASSERT_EQ(gets.size(), before + 1);
        EXPECT_EQ(gets.back().flags, c.flags);
    }
}

TEST_P(ElementRoutesTest, ListsElementsKeyedByIdOrAsAnArray)
{
    const Json::Value keyed = Get("element/wall");
    EXPECT_EQ(keyed["elements"].getMemberNames(), (std::vector<std::string>{"w1", "w2", "w3"}));
    // Unlike the read of a single element, a list gives just the header when the query names no
    // part.
    EXPECT_EQ(keyed["elements"]["w1"].getMemberNames(), (std::vector<std::string>{"header"}));
    const std::vector<ElementCall> gets = addon.Elements()->CallsOf("get");
    ASSERT_EQ(gets.size(), 3u);
    // The upper bits carry the number of elements in the batch: three walls give 3 << 16, or
    // 0x30000. The first and last calls are marked as well, and the middle one carries the size
    // alone.
    EXPECT_EQ(gets[0].flags, (3 << 16) | ElementHandlerBase::FlagFirstOfBatch);
    EXPECT_EQ(gets[1].flags, 3 << 16);
    EXPECT_EQ(gets[2].flags, (3 << 16) | ElementHandlerBase::FlagLastOfBatch);

    const Json::Value array = Get("element/wall?array=1");
    ASSERT_TRUE(array["elements"].isArray());
    ASSERT_EQ(array["elements"].size(), 3u);
    // The array keeps the order in which the walls were stored, so index 2 is the third wall.
    EXPECT_EQ(array["elements"][2]["header"]["id"].asString(), "w3");

    // No zones were stored. The member is still present, but null: neither an empty object nor an
    // empty array.
    EXPECT_TRUE(Get("element/zone").isMember("elements"));
    EXPECT_TRUE(Get("element/zone")["elements"].isNull());
}

TEST_P(ElementRoutesTest, HandlersRunOnTheMainThreadOnlyWhenMarshalled)
{
    Get("element/wall/w1");
    const std::vector<ElementCall> gets = addon.Elements()->CallsOf("get");
    ASSERT_EQ(gets.size(), 1u);
    // Both runs are covered by one comparison: the get must be on this thread with marshalling and
    // on another thread without it.
    EXPECT_EQ(gets[0].thread == std::this_thread::get_id(), Marshalled());
}

TEST_P(ElementRoutesTest, ErrorsAnswerTheirStatusAndBody)
{
    // Only the thirteen kinds have routes; a route of another name reaches the
    // handler only when registered by hand.
    EXPECT_EQ(Request("GET", "element/mess/1").status, 404);
    // Registering the route by hand gets the request past the 404 above, so that the handler
    // itself has to turn the unknown kind away. It does so with a 400 and plain text, not with
    // JSON.
    addon.RegisterRequestHandler(*addon.Elements(), L"element/mess/(id)", HTTPServer::FilteredRoute);
    const HttpResponse unknownKind = Request("GET", "element/mess/1");
    EXPECT_EQ(unknownKind.status, 400);
    EXPECT_EQ(unknownKind.body, "mess is not supported element type");
    EXPECT_EQ(unknownKind.Header("Content-Type"), "text/html; charset=utf-8");

    // The double fails for this id, so the exception travels from the handler through the route
    // into a 500 answer.
    const Json::Value failed = Get(std::string("element/wall/") + kFailingId, 500);
    EXPECT_EQ(failed["error"].asInt(), kFailingCode);
    // The error text of the exception's code, as the library words it.
    EXPECT_EQ(failed["error_message"].asString(),
        CUtils::WstringToStringUTF8(KXException(kFailingCode, "Failed to get element data").GetError()));
    EXPECT_NE(failed["exception"].asString().find("Failed to get element data"), std::string::npos);
    EXPECT_EQ(failed.getMemberNames(), (std::vector<std::string>{"error", "error_message", "exception"}));

    // The array is never closed, so parsing fails before any element is looked at.
    const HttpResponse malformed = Request("POST", "element/wall", "{\"elements\": [");
    EXPECT_EQ(malformed.status, 400);
    const Json::Value body = ParseJson(malformed.body);
    EXPECT_EQ(body["code"].asInt(), 15);
    EXPECT_FALSE(body["message"].asString().empty());
    EXPECT_TRUE(addon.UndoSteps().empty()) << "a body that is not JSON starts no undo step";
}

TEST_P(ElementRoutesTest, PostsRunAsOneUndoStepOnTheMainThread)
{
    struct Case {
        const char* name;
        std::string target;
        std::string body;
        int status;
        std::string answer; // compact JSON; empty for a bare answer
        std::wstring undoName;
    };
    // The cases share one add-on and run in order: the first creates new-1, so the later create
    // answers new-2, and a create put between them would shift that number. In a list an element
    // that exists answers its id, while keyed by id it answers false. The 500 cases are valid JSON
    // that fails only once the undo step has begun.
    const Case cases[] = {
        {"create in a list", "element/wall", R"({"elements": [{"header": {"id": ""}}, {"header": {"id": "w1"}}]})", 200,
            R"(["new-1","w1"])", L"Modify elements"},
        {"keyed by id", "element/wall", R"({"elements": {"w2": {"header": {}}}, "operation_name": "Move walls"})",
            200, R"({"w2":false})", L"Move walls"},
        {"single element keeps its id", "element/wall/w3", R"({"header": {"layer": 4}})", 200, "",
            L"Modify elements"},
        {"single element created", "element/wall", R"({"header": {"type": "wall"}})", 200, R"({"id":"new-2"})",
            L"Modify elements"},
        {"elements ignored with an id", "element/wall/w3", R"({"header": {}, "elements": [{"header": {}}]})", 200,
            "", L"Modify elements"},
        {"missing header", "element/wall", R"({"elements": [{"placement": {}}]})", 500, "", L"Modify elements"},
        {"another kind", "element/wall/w1", R"({"header": {"type": "slab"}})", 500, "", L"Modify elements"},
        {"delete by number", "element/wall", R"({"delete_elements": 12})", 200, "", L"Modify elements"},
        {"delete with true", "element/wall", R"({"delete_elements": true})", 500, "", L"Modify elements"},
        {"delete not supported", "element/slab", R"({"delete_elements": ["s1"]})", 500, "", L"Modify elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Steps pile up over the cases, so the count before the request is kept to show that each
        // POST adds one step, a failing one included.
        const size_t stepsBefore = addon.UndoSteps().size();
        const HttpResponse response = Request("POST", c.target, c.body);
        EXPECT_EQ(response.status, c.status) << response.body;
        // An empty answer is checked only for status 200. For the failing cases the body is left
        // open and merely printed when the status is wrong.
        if (c.status == 200 && c.answer.empty()) {
            EXPECT_TRUE(response.body.empty()) << response.body;
        }
        if (!c.answer.empty()) {
            // With no indentation JsonCpp writes everything on one line, so the reparsed body can
            // be compared with the compact text of the case.
            Json::StreamWriterBuilder writer;
            writer["indentation"] = "";
            EXPECT_EQ(Json::writeString(writer, ParseJson(response.body)), c.answer);
        }
        const std::vector<UndoStep> steps = addon.UndoSteps();
        ASSERT_EQ(steps.size(), stepsBefore + 1);
        EXPECT_EQ(steps.back().name, c.undoName);
        // This holds in both runs: even when the handlers stay on worker threads, the undo step
        // itself runs on the main thread.
        EXPECT_EQ(steps.back().thread, std::this_thread::get_id()) << "undo steps run on the main thread";
    }
    // Of the three delete cases only the numeric one is recorded as a delete, with the number 12
    // turned into the id "12". The value true and the kind without delete support fail before
    // that.
    const std::vector<ElementCall> deletes = addon.Elements()->CallsOf("delete");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].id, "12");
    EXPECT_TRUE(ui->Messages().empty()) << "KXExceptions are answered, not alerted";
}

TEST_P(ElementRoutesTest, DeletionsComeBeforeModificationsInOneStep)
{
    const HttpResponse response =
        Request("POST", "element/wall", R"({"delete_elements": ["w1", "w2"], "elements": [{"header": {"id": "w3"}}]})");
    EXPECT_EQ(response.status, 200);
    std::vector<std::string> operations;
    // The double logs calls in the order they arrive. Both deletions must come first, then w3 is
    // read before it is written back.
    for (const ElementCall& call : addon.Elements()->Calls())
        operations.push_back(call.operation + ":" + call.id);
    EXPECT_EQ(operations, (std::vector<std::string>{"delete:w1", "delete:w2", "get:w3", "set:w3"}));
    EXPECT_EQ(addon.UndoSteps().size(), 1u);
}

TEST_P(ElementRoutesTest, ACreateTheHandlerRefusesIsA400AndNothingIsDone)
{
    // New elements need a layer here; the rule sees the posted header and parts.
    addon.Elements()->RefuseNewElements(
        [](const TElementInfo& info) { return info.header.layer == 0 ? std::string("needs a layer") : std::string(); });
    // Each body holds a create without a layer, which the rule sees as layer 0. Some put valid
    // work beside it, a create with layer 2 or a deletion, to show that one refusal stops the
    // whole POST. An empty id counts as a create, both in the header and as a key.
    const struct {
        const char* name;
        std::string target;
        std::string body;
    } refused[] = {
        {"a single create", "element/wall", R"({"header": {}})"},
        {"the second of a batch", "element/wall", R"({"elements": [{"header": {"layer": 2}}, {"header": {}}]})"},
        {"beside deletions", "element/wall", R"({"delete_elements": ["w1"], "elements": [{"header": {"id": ""}}]})"},
        {"keyed by an empty id", "element/zone", R"({"elements": {"": {"header": {"type": "zone"}}}})"},
    };
    for (const auto& [name, target, body] : refused) {
        SCOPED_TRACE(name);
        const HttpResponse response = Request("POST", target, body);
        EXPECT_EQ(response.status, 400) << response.body;
        const Json::Value answer = ParseJson(response.body);
        EXPECT_EQ(answer["message"].asString(), "needs a layer") << response.body;
        EXPECT_EQ(answer["code"].asInt(), ElementHandlerBase::RefusedCreationCode);
        // These logs cover the whole test so far, so they must still be empty after every refused
        // case and not merely after the last.
        EXPECT_TRUE(addon.Elements()->CallsOf("set").empty());
        EXPECT_TRUE(addon.Elements()->CallsOf("delete").empty());
        EXPECT_TRUE(addon.UndoSteps().empty()) << "a refused POST starts no undo step";
    }
    // Changes of existing elements, and creates the rule lets pass, are not refused;
    // a create of the wrong kind fails as it always did.
    EXPECT_EQ(Request("POST", "element/wall/w1", R"({"header": {}})").status, 200);
    // This header has no layer either, but its id names an existing element, so the rule for new
    // elements does not apply.
    EXPECT_EQ(Request("POST", "element/wall", R"({"elements": [{"header": {"id": "w2"}}]})").status, 200);
    EXPECT_EQ(Request("POST", "element/wall", R"({"header": {"layer": 5}})").status, 200);
    EXPECT_EQ(Request("POST", "element/wall", R"({"header": {"type": "slab"}})").status, 500);
    // The last recorded check is the one for layer 5. The slab create sent after it therefore
    // failed on its kind before the rule was asked.
    const std::vector<ElementCall> checked = addon.Elements()->CallsOf("refusal");
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked.back().layer, 5) << "the rule sees the posted header";
}

TEST_P(ElementRoutesTest, AModifiedElementIsReadFromTheHostThenOverlaid)
{
    ASSERT_EQ(Request("POST", "element/wall/w3", R"({"header": {"layer": 9}, "attributes": {}})").status, 200);
    const std::vector<ElementCall> calls = addon.Elements()->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "get");
    // An existing element is first read with the parts that the body names. The body holds
    // attributes besides the header, so only that flag is set, and the user data that a plain GET
    // reads by default is left out.
    EXPECT_EQ(calls[0].flags, ElementHandlerBase::SingleElement | ElementHandlerBase::FlagAttributes);
    EXPECT_EQ(calls[1].operation, "set");
    EXPECT_EQ(calls[1].layer, 9) << "the posted header overlays what the host gave (layer 3)";
}

// A list answer is made one element at a time; its bytes are those of the whole
// list's tree written at once, in both forms and with every read flag.
TEST_P(ElementRoutesTest, ListAnswersAreTheBytesOfTheWholeTree)
{
    const Json::Value fixture =
        ParseJson(ReadFile(std::filesystem::path(KORVEX_TEST_DATA_DIR) / "Ifc" / "elements.json"));
    const Json::Value& wall = fixture["wall"][0];
    // The filler keeps a reference into the fixture value, which is local to this test, so it must
    // not be called after the test body ends.
    addon.Elements()->SetFiller([&wall](int flags, TElementInfo& info) { FillFromFixture(wall, flags, info); });
    // Listed out of name order; names that are prefixes of others, past ASCII, with
    // a quote, and one that differs only in case.
    const std::vector<std::string> many{"w2", "w10", "w1", "W1", "w1\xc3\xa9", "w\"q", "a", "w1x", "\xe2\x82\xac"};
    struct Case {
        std::vector<std::string> ids;
        const char* query;
    };
    const std::string everyFlag = "geometry=1&placement=1&attributes=1&quantities=1&user_data=1&ifc=1&solid_operations=1";
    // The last two cases list w3 twice. A Json::Value object holds one member per name, so in the
    // keyed form the streamed answer must come out the same as a tree in which the second w3 met
    // the first.
    const Case cases[] = {
        {{}, ""},
        {{}, "array=1"},
        {{"w1"}, ""},
        {{"w1"}, "array=1"},
        {many, ""},
        {many, "array=1"},
        {many, "quantities=1&attributes=1"},
        {many, "array=1&geometry=1&user_data=1"},
        {{"w3", "w1", "w3"}, ""},
        {{"w3", "w1", "w3"}, "array=1"},
    };
    for (const Case& c : cases) {
        // Every case runs twice, with its own query and with all seven parts added. The ampersand
        // is put in only after a query that is not empty: "array=1" becomes "array=1&geometry=1"
        // and so on.
        for (const std::string& query : {std::string(c.query), std::string(c.query) + (*c.query ? "&" : "") + everyFlag}) {
            SCOPED_TRACE(query + " with " + std::to_string(c.ids.size()) + " elements");
            addon.Elements()->Store(EElementWall, c.ids);
            const HttpResponse response = Request("GET", "element/wall?" + query);
            ASSERT_EQ(response.status, 200) << response.body;
            EXPECT_EQ(response.Header("Content-Type"), "application/json");
            EXPECT_TRUE(response.chunked);

            // The tree, with the flags the query gave the elements.
            const std::vector<ElementCall> gets = addon.Elements()->CallsOf("get");
            // The last recorded get belongs to the request just answered, because the direct call
            // below is made later. An empty list causes no get, so there are no flags to take
            // over.
            const int given = c.ids.empty() ? 0 : gets.back().flags;
            // Clears the batch marks and the batch size and leaves the part flags. For nine
            // elements read with every part, 9 << 16 plus the last mark plus 0x7F becomes 0x7F.
            const int flags = given & ~(ElementHandlerBase::FlagFirstOfBatch | ElementHandlerBase::FlagLastOfBatch |
                                          (~0 << ElementHandlerBase::BatchSizeShift));
            Json::Value tree;
            // This direct call builds the reference tree from the same handler and the same flags.
            // Indexing with "elements" creates the member even when nothing is put in it, which is
            // why an empty list is written as null.
            addon.Elements()->HandleElements(EElementWall, flags, 0.0, tree["elements"]);
            EXPECT_EQ(response.body, CompactJsonWriter::ToString(tree));
        }
    }
    addon.Elements()->Store(EElementWall, {});
    EXPECT_EQ(Request("GET", "element/wall").body, R"({"elements":null})") << "an empty list";
}

TEST_P(ElementRoutesTest, AnElementFailingInTheMiddleOfAListAnswersOnlyTheError)
{
    // The failing element stands second, so w1 has been read by the time the error comes. The 500
    // and the three error members alone show that nothing of w1 was sent ahead.
    addon.Elements()->Store(EElementWall, {"w1", kFailingId, "w3"});
    for (const char* target : {"element/wall", "element/wall?array=1"}) {
        SCOPED_TRACE(target);
        const HttpResponse response = Request("GET", target);
        EXPECT_EQ(response.status, 500);
        const Json::Value body = ParseJson(response.body);
        EXPECT_EQ(body.getMemberNames(), (std::vector<std::string>{"error", "error_message", "exception"}));
        EXPECT_EQ(body["error"].asInt(), kFailingCode);
    }
}

// Bool() yields false and true, so each route test appears twice, with the suffix OnWorkers or
// Marshalled in its name.
INSTANTIATE_TEST_SUITE_P(Marshalling, ElementRoutesTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Marshalled" : "OnWorkers"; });

// Binding and route texts, without a server.
TEST(ElementHandlerBaseTest, FeaturesToText)
{
    // Each bit adds one word, in a fixed order from the lowest bit up: 19 is 1 + 2 + 16 and gives
    // list, get and delete. A mask of 0 gives an empty text and not a pair of brackets.
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {19, "[list,get,delete]"},
        {1, "[list]"},
        {63, "[list,get,modify,create,delete,sync-position]"},
        {32 | 4, "[modify,sync-position]"},
    };
    for (const auto& [mask, text] : cases)
        EXPECT_EQ(ElementHandlerBase::FeaturesToText(mask), text) << mask;
}

TEST(ElementHandlerBaseTest, TheDefaultListAndDeleteRefuse)
{
    // Overrides neither the listing nor the deletion of walls, so the calls below reach the
    // defaults of the interface.
    struct BareWall : IWallHandler {
        int GetFeatures(TElementType) override { return 0; }
        void GetWallInfo(int, TWallInfo*) override {}
        std::string SetWallInfo(int, TWallInfo*) override { return ""; }
    } wall;
    std::vector<std::string> ids;
    try {
        wall.DeleteWalls({"w1"});
        // Reached only when the call above returns, so a default that silently does nothing fails
        // the test.
        ADD_FAILURE() << "a delete that did nothing answered success";
    } catch (const KXException& exception) {
        EXPECT_STREQ(exception.what(), "Operation is not supported");
        EXPECT_EQ(exception.GetErrorCode(), 0);
    }
    EXPECT_THROW(wall.ListWalls(ids), KXException);
}

TEST(ElementHandlerBaseTest, KindsWithoutInterfaceHaveNoFeaturesAndNoElements)
{
    // The slab is named here as the kind left without an interface. The mesh is not named, yet the
    // checks below expect no features for it either.
    ElementHandlerDouble handler({EElementSlab});
    handler.Bind(nullptr);
    EXPECT_EQ(handler.GetInterface(EElementSlab), nullptr);
    EXPECT_NE(handler.GetInterface(EElementWall), nullptr);
    // The double answers the interfaces' GetFeatures itself; the base's asks them.
    EXPECT_EQ(handler.ElementHandlerBase::GetFeatures(EElementWall), ElementHandlerDouble::kFeatures | 16);
    EXPECT_EQ(handler.ElementHandlerBase::GetFeatures(EElementSlab), 0);
    EXPECT_EQ(handler.ElementHandlerBase::GetFeatures(EElementMesh), 0);
    // A value that is no kind at all must answer 0 as well, so the lookup has to cope with numbers
    // outside the enumeration.
    EXPECT_EQ(handler.ElementHandlerBase::GetFeatures(static_cast<TElementType>(-1)), 0);
    std::vector<std::string> ids{"stale"};
    // For a kind without an interface, listing clears the vector and deleting does nothing, both
    // without throwing. That differs from an interface that exists but keeps its defaults, which
    // throws for both.
    handler.ListElements(EElementSlab, ids);
    EXPECT_TRUE(ids.empty());
    handler.DeleteElements(EElementMesh, {"x"});
    EXPECT_TRUE(handler.Calls().empty());
}

} // namespace
} // namespace korvex::test
