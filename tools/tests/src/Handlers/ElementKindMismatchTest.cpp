// An element route given the id of an element of another kind: every read, write
// and deletion that takes ids answers exactly as for an id that names no element,
// and the model stays as it was. One table of a route and an element of another
// kind, every kind on both sides (openings have no route, meshes none either).
#include <gmock/gmock.h>

#include <functional>
#include <map>

#include "Api/ErrorCodes.h"
#include "GS/Guid.h"
#include "src/Handlers/ElementWriteFixture.h"

using namespace korvex::test;

namespace {

class ElementKindMismatch : public ElementWriteTest {
protected:
    void SetUp() override
    {
        ElementWriteTest::SetUp();
        // One element of each kind the planted model lacks, a door in a wall and a
        // skylight in a roof of their own; then the planted model.
        Host::SlabData slab;
        slab.thickness = 0.2;
        m_elements["slab"] = builder.AddSlab({{0, 0}, {4, 0}, {4, 4}}, slab);
        for (const auto& [kind, type] : {std::pair<const char*, Int32>("column", Host::ColumnElement),
                 {"beam", Host::BeamElement}, {"roof", Host::RoofElement}, {"shell", Host::ShellElement},
                 {"lamp", Host::LampElement}, {"mesh", Host::MeshElement}})
            m_elements[kind] = builder.AddElement(type, API_Element {});
        Host::WallData wall;
        wall.end = {3, 0};
        wall.thickness = 0.2;
        wall.height = 2.5;
        Host::OpeningData opening;
        opening.width = 0.9;
        opening.height = 2.0;
        m_elements["door"] = builder.AddOpening(Host::DoorElement, builder.AddWall(wall), opening);
        m_elements["skylight"] = builder.AddOpening(Host::SkylightElement, m_elements["roof"], opening);
        Plant();
        m_elements["wall"] = planted.wall;
        m_elements["window"] = planted.window;
        m_elements["object"] = planted.object;
        m_elements["zone"] = planted.zone;
    }

    std::map<std::string, API_Guid> m_elements;
};

// A request that takes one id: the method, the target and the body of the id's text.
struct IdRequest {
    const char* name;
    const char* method;
    std::function<std::string(const std::string& kind, const std::string& id)> target;
    std::function<std::string(const std::string& id)> body;
};

std::string NoBody(const std::string&)
{
    return "";
}

std::string OnRoute(const std::string& kind, const std::string&)
{
    return "element/" + kind;
}

std::string ById(const std::string& kind, const std::string& id)
{
    return "element/" + kind + "/" + id;
}

const IdRequest IdRequests[] = {
    {"a read by id", "GET", ById, NoBody},
    {"a read by id with placement", "GET",
        [](const std::string& kind, const std::string& id) { return ById(kind, id) + "?placement=1&user_data=0"; },
        NoBody},
    {"a change by the route's id", "POST", ById,
        [](const std::string&) { return R"({"header": {"layer": 1}, "attributes": {}, "placement": {}})"; }},
    {"a change by the header's id", "POST", OnRoute,
        [](const std::string& id) { return R"({"header": {"id": ")" + id + R"("}, "attributes": {}})"; }},
    {"a batch as an array", "POST", OnRoute,
        [](const std::string& id) {
            return R"({"elements": [{"header": {"id": ")" + id + R"(", "layer": 1}, "placement": {}}]})";
        }},
    {"a batch keyed by id", "POST", OnRoute,
        [](const std::string& id) { return R"({"elements": {")" + id + R"(": {"header": {}, "attributes": {}}}})"; }},
    {"a deletion of a list", "POST", OnRoute,
        [](const std::string& id) { return R"({"delete_elements": [")" + id + R"("]})"; }},
    {"a deletion of one id", "POST", OnRoute,
        [](const std::string& id) { return R"({"delete_elements": ")" + id + R"("})"; }},
};

TEST_F(ElementKindMismatch, AnIdOfAnotherKindIsAnsweredAsNoElementAndChangesNothing)
{
    // Each route with an element of another kind; every kind is a route and an
    // element at least once, both ways where the kinds are kin.
    const std::pair<const char*, const char*> cases[] = {
        {"wall", "slab"}, {"slab", "wall"}, {"column", "beam"}, {"beam", "column"}, {"door", "window"},
        {"window", "door"}, {"roof", "shell"}, {"shell", "roof"}, {"skylight", "lamp"}, {"lamp", "skylight"},
        {"object", "lamp"}, {"lamp", "object"}, {"zone", "object"}, {"object", "zone"}, {"window", "wall"},
        {"wall", "mesh"}, {"opening", "window"}, {"wall", "window"},
    };
    const std::string unknown = GuidString(GS::Guid::Generate().ToAPIGuid());
    const std::string before = Dump();
    for (const auto& [route, kind] : cases) {
        const std::string other = GuidString(m_elements.at(kind));
        for (const IdRequest& request : IdRequests) {
            SCOPED_TRACE(std::string(request.name) + " on the " + route + " route with a " + kind);
            const HttpResponse expected = Request(request.method, request.target(route, unknown), request.body(unknown));
            const HttpResponse answer = Request(request.method, request.target(route, other), request.body(other));
            EXPECT_EQ(answer.status, expected.status) << answer.body;
            EXPECT_EQ(answer.body, expected.body);
            EXPECT_NE(answer.status, 200) << answer.body;
            EXPECT_EQ(Dump(), before);
        }
    }
    EXPECT_TRUE(Project().Edits().changes.empty());
    EXPECT_TRUE(Project().Edits().deletions.empty());
    EXPECT_THAT(WriteCalls(), testing::Not(testing::Contains(testing::HasSubstr("ACAPI_Element_ChangeExt"))));
}

TEST_F(ElementKindMismatch, AnIdOfTheRoutesKindIsStillReadWrittenAndDeleted)
{
    const std::string door = GuidString(m_elements.at("door"));
    EXPECT_EQ(GetElement("door", m_elements.at("door"), "")["header"]["type"], "door");
    EXPECT_EQ(GetElement("window", planted.window, "")["header"]["type"], "window");
    const HttpResponse written = Post("element/wall/" + GuidString(planted.wall), R"({"header": {"layer": 1},
        "placement": {"height": 2.5}})");
    EXPECT_EQ(written.status, 200) << written.body;
    EXPECT_EQ(Element(planted.wall).record.wall.height, 2.5);
    const HttpResponse deleted = Post("element/door", R"({"delete_elements": [")" + door + R"("]})");
    EXPECT_EQ(deleted.status, 200) << deleted.body;
    EXPECT_EQ(Project().FindElement(m_elements.at("door")), nullptr);
}

// An element whose read fails in the host is not taken for one of the route's
// kind: deleting it answers as for an id that names no element and deletes
// nothing, as its read is refused.
TEST_F(ElementKindMismatch, AnElementThatCannotBeReadIsNotDeleted)
{
    Project().FindElement(m_elements.at("door"))->failingCalls["ACAPI_Element_Get"] = APIERR_GENERAL;
    const std::string door = GuidString(m_elements.at("door"));
    const std::string unknown = GuidString(GS::Guid::Generate().ToAPIGuid());
    EXPECT_NE(Request("GET", "element/door/" + door, "").status, 200);
    const std::string before = Dump();
    for (const IdRequest& request : IdRequests) {
        if (std::string(request.name).rfind("a deletion", 0) != 0)
            continue;
        SCOPED_TRACE(request.name);
        const HttpResponse expected = Request(request.method, request.target("door", unknown), request.body(unknown));
        const HttpResponse answer = Request(request.method, request.target("door", door), request.body(door));
        EXPECT_EQ(answer.status, expected.status) << answer.body;
        EXPECT_EQ(answer.body, expected.body);
        EXPECT_NE(answer.status, 200) << answer.body;
    }
    EXPECT_TRUE(Dump() == before) << "the model changed";
    EXPECT_TRUE(Project().Edits().deletions.empty());
}

} // namespace
