// The request flags over every kind the routes serve, alone and combined; solid
// operations; and user data through the base add-on with the codes the read
// accepts and one it does not.
#include <gmock/gmock.h>

#include <cstdlib>

#include "Api/ErrorCodes.h"
#include "Api/KorvexModuleIds.h"
#include "CommandParameters.h"
#include "Project/Model3D.h"
#include "src/Handlers/ElementRouteFixture.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class ElementFlags : public ElementRouteTest {
protected:
    // The variable belongs to the whole process and would change the answers in later tests.
    // Clearing it here also covers a test that an ASSERT ends early.
    void TearDown() override
    {
        unsetenv("KORVEX_FAKE_BASE");
        ElementRouteTest::TearDown();
    }
    // Only the names at the top level of the answer, sorted, so the expected lists must be written
    // in alphabetical order.
    static std::vector<std::string> MembersOf(const Json::Value& answer)
    {
        std::vector<std::string> members = answer.getMemberNames();
        std::sort(members.begin(), members.end());
        return members;
    }
};

struct KindCase {
    const char* route;
    Int32 hostType;
};

// The tests add one element per entry in this order and pair Kinds[k] with guids[k]. A loop that
// skipped an entry would ask a route for an element of another kind.
constexpr KindCase Kinds[] = {{"wall", Host::WallElement}, {"slab", Host::SlabElement},
    {"column", Host::ColumnElement}, {"beam", Host::BeamElement}, {"roof", Host::RoofElement},
    {"shell", Host::ShellElement}, {"door", Host::DoorElement}, {"window", Host::WindowElement},
    {"skylight", Host::SkylightElement}, {"lamp", Host::LampElement}, {"object", Host::ObjectElement},
    {"zone", Host::ZoneElement}};

TEST_F(ElementFlags, EveryFlagAloneAndCombinedOverEveryKind)
{
    API_Attribute materialRecord {};
    const Int16 material = builder.AddAttribute(Host::MaterialAttribute, "Plaster", materialRecord);
    std::vector<API_Guid> guids;
    for (const KindCase& kind : Kinds)
        guids.push_back(builder.AddElement(kind.hostType, {}));
    // Attributes and elements go into the builder before this call. The bodies are set after it,
    // on the elements of the opened project.
    Open();
    for (const API_Guid& guid : guids) {
        // Each element gets the same unit box with one material, so the counts of one shape and
        // one material below hold for every kind.
        HostProject::Model3DBody body = HostProject::BoxBody({0, 0, 0}, {1, 1, 1});
        body.material = material;
        Element(guid).model3D = {body};
    }
    struct FlagCase {
        const char* query;
        std::vector<std::string> members;
    };
    // Attributes and user data are answered unless switched off with 0, the other parts only when
    // asked for with 1, and the header in each case. So "user_data=0" leaves attributes and
    // header, and the last query, which names neither of the two defaults, gets all eight members.
    const FlagCase cases[] = {
        {"attributes=0&user_data=0", {"header"}},
        {"attributes=0&user_data=0&geometry=1", {"geometry", "header"}},
        {"attributes=0&user_data=0&placement=1", {"header", "placement"}},
        {"user_data=0", {"attributes", "header"}},
        {"attributes=0&user_data=0&quantities=1", {"header", "quantities"}},
        {"attributes=0", {"header", "user_data"}},
        {"attributes=0&user_data=0&ifc=1", {"header", "ifc"}},
        {"attributes=0&user_data=0&solid_operations=1", {"header", "solid_operations"}},
        {"geometry=1&placement=1&quantities=1&ifc=1&solid_operations=1",
            {"attributes", "geometry", "header", "ifc", "placement", "quantities", "solid_operations", "user_data"}},
    };
    for (std::size_t k = 0; k < std::size(Kinds); ++k) {
        for (const FlagCase& c : cases) {
            // Twelve kinds with nine queries each make 108 requests, so the message has to name
            // the route and the query.
            const Json::Value answer = GetElement(Kinds[k].route, guids[k], c.query);
            EXPECT_EQ(MembersOf(answer), c.members) << Kinds[k].route << " " << c.query;
        }
        // The materials list follows the attributes flag. Here the flag is left at its default and
        // the list is there; with attributes=0 below the list goes, but the shape stays.
        const Json::Value withMaterials = GetElement(Kinds[k].route, guids[k], "geometry=1&user_data=0")["geometry"];
        EXPECT_EQ(withMaterials["materials"].size(), 1u) << Kinds[k].route;
        const Json::Value without = GetElement(Kinds[k].route, guids[k], "geometry=1&attributes=0&user_data=0");
        EXPECT_FALSE(without["geometry"].isMember("materials")) << Kinds[k].route;
        EXPECT_EQ(without["geometry"]["shapes"].size(), 1u) << Kinds[k].route;
    }
}

TEST_F(ElementFlags, KindsWithoutHostQuantitiesAnswerDefaultQuantities)
{
    std::vector<API_Guid> guids;
    for (const KindCase& kind : Kinds)
        guids.push_back(builder.AddElement(kind.hostType, {}));
    Open();
    for (std::size_t k = 0; k < std::size(Kinds); ++k) {
        // The host's quantities call is made to fail for this element. The request must still
        // succeed and carry the member; its values are not looked at.
        Element(guids[k]).failingCalls["ACAPI_Element_GetQuantities"] = APIERR_BADPARS;
        const Json::Value answer = GetElement(Kinds[k].route, guids[k], "quantities=1&attributes=0&user_data=0");
        EXPECT_TRUE(answer.isMember("quantities")) << Kinds[k].route;
    }
}

TEST_F(ElementFlags, SolidOperationsListTargetsAndOperatorsAndSkipAFailingLink)
{
    const API_Guid cutter = builder.AddWall({});
    const API_Guid first = builder.AddWall({});
    const API_Guid second = builder.AddWall({});
    const API_Guid broken = builder.AddWall({});
    const API_Guid above = builder.AddWall({});
    Open();
    // Each link names the target, the operator, the operation and the flags. The cutter is the
    // operator of the first three and the target of the last, so one request for it has to fill
    // both lists.
    Project().SolidLinks() = {{first, cutter, FourCharCode("SSUU"), Host::SolidLinkIgnoreHoles},
        {second, cutter, FourCharCode("SADD"), Host::SolidLinkOperatorAttributes},
        {broken, cutter, FourCharCode("SINT"), 0}, {cutter, above, FourCharCode("XXXX"), 5}};
    // Reading this link's flags fails. Only that link is dropped, which leaves two of the three
    // targets, and the request still succeeds.
    Element(broken).failingCalls["ACAPI_Element_SolidLink_GetFlags"] = APIERR_GENERAL;
    const Json::Value operations = GetElement("wall", cutter, "solid_operations=1&attributes=0&user_data=0")["solid_operations"];
    ASSERT_EQ(operations["targets"].size(), 2u) << operations.toStyledString();
    EXPECT_EQ(operations["targets"][0]["element"].asString(), GuidString(first));
    EXPECT_EQ(operations["targets"][0]["operation"].asString(), "substract_up");
    EXPECT_EQ(operations["targets"][0]["ignore_holes"], true);
    EXPECT_EQ(operations["targets"][1]["operation"].asString(), "add");
    EXPECT_EQ(operations["targets"][1]["operator_attributes"], true);
    ASSERT_EQ(operations["operators"].size(), 1u);
    EXPECT_EQ(operations["operators"][0]["element"].asString(), GuidString(above));
    // The operation code XXXX matches none of the others used here and is answered as a plain
    // subtraction.
    EXPECT_EQ(operations["operators"][0]["operation"].asString(), "subtract");
}

TEST_F(ElementFlags, UserDataIsReadThroughTheBaseAddon)
{
    const API_Guid stored = builder.AddWall({});
    const API_Guid without = builder.AddWall({});
    Open();
    // The word "kept" is the marker: finding it in an answer shows that the stored text was read.
    const std::string text = "<KorvexUserData version=\"1.0\"><Properties /><CustomProperties><Note>kept</Note>"
                             "</CustomProperties></KorvexUserData>";
    // The data is stored by the base add-on's own command, with the element's guid packed as raw
    // bytes. The checks below mean nothing if this fails, hence the ASSERT.
    ASSERT_EQ(Call(KorvexIds::Base, FourCharCode("KXC1"), 2,
                  {{"operation", "set"}, {"guid", AddonCommands::PackBytes(&stored, sizeof stored)}, {"data", text}}, {})
                  .code,
        NoError);
    EXPECT_THAT(GetElement("wall", stored, "attributes=0")["user_data"].toStyledString(), HasSubstr("kept"));
    // An element with nothing stored still has the member, so a caller need not test for it.
    EXPECT_TRUE(GetElement("wall", without, "attributes=0").isMember("user_data"));
    // The first three codes are taken as "no user data" and the request succeeds. The general
    // error stands for a real failure and ends in status 500.
    const std::pair<GSErrCode, int> codes[] = {
        {APIERR_BADID, 200}, {APIERR_BADINDEX, 200}, {APIERR_NOUSERDATA, 200}, {APIERR_GENERAL, 500}};
    for (const auto& [code, status] : codes) {
        // Makes the base add-on answer with this code. The last argument lets each pass overwrite
        // the value set by the one before.
        setenv("KORVEX_FAKE_BASE", ("error:" + std::to_string(code)).c_str(), 1);
        const Json::Value answer = GetElement("wall", stored, "attributes=0", status);
        if (status == 500) {
            EXPECT_EQ(answer["error"].asInt(), code);
            EXPECT_THAT(answer["exception"].asString(), HasSubstr("Failed to get element user data"));
        } else {
            // This element does have stored data, so the missing marker shows that the code was
            // acted on and that no stored text came through.
            EXPECT_THAT(answer["user_data"].toStyledString(), testing::Not(HasSubstr("kept"))) << code;
        }
    }
}

} // namespace
