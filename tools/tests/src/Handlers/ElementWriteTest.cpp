// Element records written into the host through the element routes: one table of
// requests against the planted model, each checked in the model and in the host's
// call log; the answer of a creation; the undo step of a POST.
#include <gmock/gmock.h>

#include <functional>

#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "src/Handlers/ElementWriteFixture.h"

using namespace korvex::test;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

// The fixture's members are protected, and the checks in the table are lambdas outside the class.
// The using declarations make the members they need public, so a check can reach them through its
// reference to the test.
class ElementWrite : public ElementWriteTest {
public:
    using ElementWriteTest::Element;
    using ElementWriteTest::planted;
    using ElementWriteTest::Project;
    using ElementWriteTest::StoredUserData;
    using ElementWriteTest::WriteCalls;

    // The element the request created: the answer's "id", which the host logged.
    API_Guid Created(const HttpResponse& response)
    {
        // An answer without a body or an "id" gives an empty string here rather than an error.
        const std::string id = BodyOf(response)["id"].asString();
        EXPECT_THAT(WriteCalls(), Contains(HasSubstr(id)));
        // Stays zeroed when no element's guid has the answered text. The checks here are EXPECT,
        // since ASSERT cannot be used in a function that returns a value, so the caller goes on
        // with whatever guid results.
        API_Guid guid {};
        for (const API_Guid& candidate : Project().Elements())
            if (GuidString(candidate) == id)
                guid = candidate;
        EXPECT_NE(Project().FindElement(guid), nullptr) << response.body;
        return guid;
    }
};

// Both steps are functions because guids exist only once the model is planted, while the table
// itself is built before any test runs. The request is made from the planted model before posting,
// and the check runs after status 200.
struct WriteCase {
    const char* name;
    // The route and the body, from the planted model.
    std::function<std::pair<std::string, std::string>(const PlantedModel&)> request;
    // Checks the model after the answer.
    std::function<void(ElementWrite&, const HttpResponse&)> check;
};

// For splicing a guid as a JSON string between pieces of a raw literal.
std::string Quoted(const API_Guid& guid)
{
    return "\"" + GuidString(guid) + "\"";
}

// The model is planted afresh for each entry, so a case may change it freely and must not count on
// what another case wrote. A path without a guid creates an element, and one with a guid changes
// that element.
const WriteCase WriteCases[] = {
    {"a wall created from defaults answers its new id",
        [](const PlantedModel&) {
            // Without an "attributes" block the pen has to come from the defaults, while the
            // geometry comes from the request. The key "thicknes_end" is spelled as the requests
            // use it.
            return std::pair<std::string, std::string>("element/wall",
                R"({"header": {"type": "wall"}, "placement": {"ref_line": {"beg": {"x": 1, "y": 1}, "end": {"x": 4, "y": 1}},
                   "height": 2.5, "thickness": 0.2, "thicknes_end": 0.2}})");
        },
        [](ElementWrite& test, const HttpResponse& response) {
            const API_Guid guid = test.Created(response);
            const Host::WallData& wall = test.Element(guid).record.wall;
            EXPECT_EQ(wall.begin.x, 1.0);
            EXPECT_EQ(wall.end.x, 4.0);
            EXPECT_EQ(wall.height, 2.5);
            EXPECT_EQ(wall.contourPen, 9) << "the defaults' pen stays without attributes";
            EXPECT_THAT(test.WriteCalls(), Contains("ACAPI_Element_GetDefaultsExt 1 0"));
        }},
    {"attributes only change the pens, not the geometry",
        [](const PlantedModel& model) {
            // Pens are sent as strings and read back as numbers. The planted contour pen is 3, so
            // 7 can only come from the request.
            return std::pair<std::string, std::string>("element/wall/" + GuidString(model.wall),
                R"({"header": {"type": "wall"}, "attributes": {"contour_pen": "7", "contour_pen_3d": "8"}})");
        },
        [](ElementWrite& test, const HttpResponse& response) {
            EXPECT_TRUE(response.body.empty()) << "no new id";
            const Host::WallData& wall = test.Element(test.planted.wall).record.wall;
            EXPECT_EQ(wall.contourPen, 7);
            EXPECT_EQ(wall.contourPen3D, 8);
            // The line type, end point and thickness below are the values Plant gave the wall; a
            // write that started from the defaults would bring a thickness of 0.25 instead.
            EXPECT_EQ(wall.contourLineType, 1);
            EXPECT_EQ(wall.end.x, 5.0);
            EXPECT_EQ(wall.thickness, 0.3);
            // The match covers the start of the logged line, so anything logged after "final" is
            // left open.
            EXPECT_THAT(test.WriteCalls(), Contains(StartsWith("ACAPI_Element_ChangeExt " + GuidString(test.planted.wall) + " 0 0 final")));
        }},
    {"an object without a floor between two stories goes on the lower one",
        [](const PlantedModel&) {
            return std::pair<std::string, std::string>("element/object",
                R"({"header": {"type": "object"}, "placement": {"position": {"x": 1, "y": 2, "z": 4.5}},
                   "attributes": {"document_name": "Chair"}})");
        },
        [](ElementWrite& test, const HttpResponse& response) {
            const API_Element& object = test.Element(test.Created(response)).record;
            // The stories lie at 0, 3 and 6, so z = 4.5 falls to the one at 3, which is story 1,
            // and the stored height is relative to it: 4.5 - 3 = 1.5. The defaults' story 2 would
            // show up here if it were kept.
            EXPECT_EQ(object.header.story, 1);
            EXPECT_DOUBLE_EQ(object.object.position.z, 1.5);
        }},
    {"a composite index on a basic wall keeps its structure type",
        [](const PlantedModel& model) {
            return std::pair<std::string, std::string>("element/wall/" + GuidString(model.wall),
                R"({"header": {}, "attributes": {"structure_type": "composite", "composite": "5"}})");
        },
        [](ElementWrite& test, const HttpResponse&) {
            // The index is stored although the wall stays basic: the requested "structure_type"
            // does not switch it, and the planted building material 2 remains. Plant sets no
            // structure, so the starting type is the one a new WallData has.
            const Host::WallData& wall = test.Element(test.planted.wall).record.wall;
            EXPECT_EQ(wall.composite, 5);
            EXPECT_EQ(wall.structure, Host::BasicStructure);
            EXPECT_EQ(wall.buildingMaterial, 2);
        }},
    {"a synchronisation block copied from another element names the written one",
        [](const PlantedModel& model) {
            // The empty "user_data" object carries no synchronisation block, so the block checked
            // below is the one Plant stored on the left wall, with the first wall as its target
            // and the right wall as its parent.
            return std::pair<std::string, std::string>(
                "element/wall/" + GuidString(model.left), R"({"header": {}, "user_data": {}})");
        },
        [](ElementWrite& test, const HttpResponse&) {
            const std::string stored = test.StoredUserData(test.planted.left);
            EXPECT_THAT(stored, HasSubstr("<Target>" + GuidString(test.planted.left) + "</Target>"));
            // The old target's guid must be gone from the whole text, not just from the target
            // tag, while the parent's guid stays.
            EXPECT_THAT(stored, testing::Not(HasSubstr(GuidString(test.planted.wall))));
            EXPECT_THAT(stored, HasSubstr(GuidString(test.planted.right)));
        }},
    {"two targets give two links with this element as the operator",
        [](const PlantedModel& model) {
            return std::pair<std::string, std::string>("element/wall/" + GuidString(model.wall),
                R"({"header": {}, "solid_operations": {"targets": [{"element": )" + Quoted(model.left) +
                    R"(, "operation": "add"}, {"element": )" + Quoted(model.right) +
                    R"(, "operation": "substract_up", "ignore_holes": true, "operator_attributes": true}],
                    "operators": [{"element": )" + Quoted(model.object) + R"(, "operation": "intersect"}]}})");
        },
        [](ElementWrite& test, const HttpResponse&) {
            const PlantedModel& model = test.planted;
            // Links read target, operator, operation, flags. Under "targets" the written wall is
            // the operator, and under "operators" it is the target, hence its change of place in
            // the third link. The two options on the right wall give flags 5, and entries without
            // options give 0. ElementsAre also fixes the order and allows no further link.
            EXPECT_THAT(test.Project().SolidLinks(),
                ElementsAre(HostProject::SolidLink {model.left, model.wall, FourCharCode("SADD"), 0},
                    HostProject::SolidLink {model.right, model.wall, FourCharCode("SSUU"), 5},
                    HostProject::SolidLink {model.wall, model.object, FourCharCode("SINT"), 0}));
        }},
    {"a header without a floor gives story 0",
        [](const PlantedModel&) {
            return std::pair<std::string, std::string>("element/wall", R"({"header": {"type": "wall", "layer": 1},
                "placement": {"ref_line": {"beg": {"x": 0, "y": 0}, "end": {"x": 0, "y": 3}}, "height": 2,
                "thickness": 0.1}})");
        },
        [](ElementWrite& test, const HttpResponse& response) {
            const API_Element& wall = test.Element(test.Created(response)).record;
            // The planted defaults are on story 2, so 0 shows that the story is not taken from
            // them. Unlike the object case, the request has no height above the ground to choose a
            // story by.
            EXPECT_EQ(wall.header.story, 0);
            EXPECT_EQ(wall.header.type, Host::WallElement);
        }},
};

TEST_F(ElementWrite, EachRequestChangesTheModelAsAsked)
{
    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(c.name);
        // Builder and planted are cleared together, so neither elements nor guids of the previous
        // case survive into the next; Plant then fills both and opens the new project.
        builder = {};
        planted = {};
        Plant();
        const auto [path, body] = c.request(planted);
        const HttpResponse response = Post(path, body);
        // A wrong status ends the whole test, so later cases do not run, whereas a failed EXPECT
        // inside a check lets the loop go on. The trace above names the case in either message.
        ASSERT_EQ(response.status, 200) << response.body;
        c.check(*this, response);
    }
}

} // namespace
