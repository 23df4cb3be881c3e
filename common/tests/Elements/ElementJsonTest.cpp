/*
 * Takes filled element records through JSON and back, one kind at a time. FilledRecord supplies a
 * record, ElementObject::Write turns the parts chosen by flags into JSON, and ReadPosted builds a
 * new record from it. Writing that record again and comparing the two JSON values shows what the
 * reader loses. The differences that are accepted sit in two tables, UnreadMembers and
 * ApplyFallbacks, so a change to what a reader takes has to be mirrored there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "Elements/TElementType.h"
#include "support/ElementFixtures.h"
#include "support/ElementObject.h"
#include "support/GoldenJson.h"

namespace {

using namespace korvex::test;

// The members of the posted sections that a reader does not read, by kind: writing
// a record read from posted JSON leaves them as a new record has them.
struct Unread {
    const char* section;
    std::vector<const char*> members;
};

// Kinds that fall to the default have no exceptions: all their compared sections must survive the
// round trip whole.
std::vector<Unread> UnreadMembers(TElementType type)
{
    const std::vector<const char*> opening = {"name"};
    switch (type) {
    case EElementWall: return {{"attributes", {"has_doors", "has_windows"}}, {"placement", {"relations", "offset_from_outside"}}};
    case EElementSlab:
    case EElementRoof:
    case EElementShell:
    case EElementBeam:
    case EElementColumn: return {{"placement", {"relations"}}};
    case EElementDoor:
    case EElementWindow:
    case EElementSkylight:
    case EElementOpening: return {{"attributes", opening}};
    case EElementObject: return {{"attributes", {"is_template", "missing_definition"}}, {"placement", {"relations"}}};
    case EElementLamp: return {{"attributes", {"is_template", "missing_definition"}}, {"placement", {"relations"}}};
    case EElementZone:
        return {{"attributes", {"is_manual"}},
            {"placement", {"walls", "meshes", "curtain_walls", "beam_parts", "wall_parts", "niches"}}};
    default: return {};
    }
}

// Values that the filled records hold outside their enumerations, which a reader
// takes back as its fallback.
void ApplyFallbacks(TElementType type, Json::Value& expected)
{
    // Changes the expected side only: the posted JSON keeps the odd value, and the record read
    // from it must come out with the fallback. For beams and columns it is the third segment that
    // holds such a value.
    if (type == EElementWindow)
        expected["placement"]["fix_point"] = "begin";
    if (type == EElementBeam)
        expected["attributes"]["segments"][2]["beam_type"] = "rectangle";
    if (type == EElementColumn)
        expected["attributes"]["segments"][2]["column_type"] = "rectangle";
}

// The parts compared after a round trip. Geometry, quantities and IFC data can be written too but
// are not compared.
const char* const kReadSections[] = {"header", "placement", "attributes", "user_data", "solid_operations"};

// A section printed, an object left without members counting as none written.
std::string Printed(const Json::Value& section)
{
    return PrintJson(section.isObject() && section.empty() ? Json::Value() : section);
}

TEST(ElementJson, EveryKindWritesEveryPartAsItsGoldenFile)
{
    for (const TElementType type : kRecordKinds) {
        SCOPED_TRACE(ElementTypeToString(type));
        const auto info = FilledRecord(type);
        const Json::Value written = ElementObject::Write(*info, ElementObject::kAllParts);
        EXPECT_TRUE(MatchesGolden(written, std::string("Elements/element_") + ElementTypeToString(type) + ".json"));
    }
}

TEST(ElementJson, EveryKindReadsItsPostedJsonBackIntoTheSameMembers)
{
    for (const TElementType type : kRecordKinds) {
        SCOPED_TRACE(ElementTypeToString(type));
        const auto filled = FilledRecord(type);
        const Json::Value posted = ElementObject::Write(*filled, ElementObject::kAllParts);
        // The route id is empty, so the id has to come from the posted header.
        const auto read = ElementObject::ReadPosted(type, "", posted);
        const Json::Value again = ElementObject::Write(*read, ElementObject::kAllParts);

        // Worked on as a copy, since the posted value is what the reader was given.
        Json::Value expected = posted;
        Json::Value reread = again;
        ApplyFallbacks(type, expected);
        for (const Unread& unread : UnreadMembers(type)) {
            for (const char* member : unread.members) {
                // Removed on both sides, because the new record writes its own defaults there.
                // This can leave a section with no members, which Printed treats like one never
                // written.
                expected[unread.section].removeMember(member);
                reread[unread.section].removeMember(member);
            }
        }
        for (const char* section : kReadSections)
            EXPECT_EQ(Printed(expected[section]), Printed(reread[section])) << section;
    }
}

TEST(ElementJson, DirectionZReadsBackAsItWasWritten)
{
    for (const TElementType type : {EElementDoor, EElementWindow, EElementOpening}) {
        const auto filled = FilledRecord(type);
        const Json::Value posted = ElementObject::Write(*filled, ElementObject::kPlacement);
        const auto read = ElementObject::ReadPosted(type, "", posted);
        const Json::Value again = ElementObject::Write(*read, ElementObject::kPlacement);
        EXPECT_EQ(posted["placement"]["direction_z"], again["placement"]["direction_z"]) << ElementTypeToString(type);
    }
}

// The header is written even when no flag is set. The expected names stand in alphabetical order
// because that is how Json::Value lists its members.
TEST(ElementJson, OnlyTheFlaggedMembersAreWritten)
{
    const auto info = FilledRecord(EElementSkylight);
    const struct {
        int flags;
        std::vector<std::string> members;
    } cases[] = {
        {0, {"header"}},
        {ElementObject::kGeometry | ElementObject::kQuantities, {"geometry", "header", "quantities"}},
        // The skylight's placement writes nothing: the member stays null.
        {ElementObject::kPlacement, {"header", "placement"}},
        {ElementObject::kIfc | ElementObject::kSolidOperations, {"header", "ifc", "solid_operations"}},
    };
    for (const auto& c : cases) {
        const Json::Value written = ElementObject::Write(*info, c.flags);
        EXPECT_EQ(c.members, written.getMemberNames()) << c.flags;
    }
    EXPECT_TRUE(ElementObject::Write(*info, ElementObject::kPlacement)["placement"].isNull());
}

TEST(ElementJson, APostedTypeOfAnotherKindIsRefused)
{
    const Json::Value posted = ParseJson(R"({"header": {"type": "slab", "id": "x"}})");
    try {
        // A wall is asked for while the header says slab, which must throw instead of returning a
        // record of either kind.
        ElementObject::ReadPosted(EElementWall, "", posted);
        FAIL() << "no exception";
    } catch (const KXException& error) {
        EXPECT_STREQ("Type of the object doesn't match handler type", error.what());
    }
    // The type name is matched without regard to case, so "WALL" is accepted for a wall.
    EXPECT_EQ(EElementWall, ElementObject::ReadPosted(EElementWall, "", ParseJson(R"({"header": {"type": "WALL"}})"))->header.type);
}

TEST(ElementJson, ThePostedIdIsTheRoutesOrElseTheHeaders)
{
    const Json::Value posted = ParseJson(R"({"header": {"type": "zone"}})");
    // The header has no id, so the one from the route stays.
    EXPECT_STREQ("route-id", ElementObject::ReadPosted(EElementZone, "route-id", posted)->header.id);
    const Json::Value withId = ParseJson(R"({"header": {"id": 42}})");
    // A numeric id in the JSON is taken as its text.
    EXPECT_STREQ("42", ElementObject::ReadPosted(EElementZone, "", withId)->header.id);
    EXPECT_STREQ("42", ElementObject::ReadPosted(EElementZone, "route-id", withId)->header.id)
        << "the record is made with the route's id, then the header is read over it";
}

} // namespace
