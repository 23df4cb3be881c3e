/*
 * Feeds posted JSON to the element readers and checks which members change, which keep their value
 * and which errors come out. Most tests fill a table of posted texts, start from a holder whose
 * values differ from the expected ones, call FromJson and compare, so a kept value can be told
 * from a default. Failures come in two kinds: project rules raise KXException, whose text
 * MessageOf returns, while JSON of the wrong kind raises Json::Exception. Fallbacks differ from
 * member to member, so one rule for absent or unknown input cannot be assumed.
 */
#include <gtest/gtest.h>

#include <string>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Elements/CreateElementInfo.h"
#include "Elements/ElementJson.h"
#include "Elements/TBeamInfo.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TLampInfo.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TOpeningInfo.h"
#include "Elements/TRoofInfo.h"
#include "Elements/TShellInfo.h"
#include "Elements/TSolidOperations.h"
#include "Elements/TWallInfo.h"
#include "Elements/TZoneInfo.h"
#include "support/ElementFixtures.h"
#include "support/ElementObject.h"
#include "support/GoldenJson.h"

namespace {

using namespace korvex::test;

// Turns the expected failure into a string, so one EXPECT_EQ checks both that the call threw and
// what it said. Only KXException is caught: a Json::Exception passes through and fails the calling
// test instead of being mistaken for a rule's message.
std::string MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const KXException& error) {
        return error.what();
    }
    return "no exception";
}

// Posting an empty object to a filled record's attributes and placement changes
// nothing, but for the two members that a reader sets even when they are absent.
TEST(ElementReaders, AbsentMembersChangeNothing)
{
    for (const TElementType type : kRecordKinds) {
        SCOPED_TRACE(ElementTypeToString(type));
        const auto info = FilledRecord(type);
        // The state is taken as JSON before the reads, because comparing two written forms covers
        // the whole record without naming its members.
        const Json::Value before = ElementObject::Write(*info, ElementObject::kAllParts);
        info->header.FromJson(Json::Value(Json::objectValue));
        info->GetPlacement().FromJson(Json::Value(Json::objectValue));
        info->GetAttributes().FromJson(Json::Value(Json::objectValue));
        info->solid_operations.FromJson(Json::Value(Json::objectValue));
        // Doors, windows and openings differ from the snapshot in one place: their reader sets
        // fix_point to begin when the member is absent, whatever it held before.
        Json::Value expected = before;
        if (type == EElementDoor || type == EElementWindow || type == EElementOpening)
            expected["placement"]["fix_point"] = "begin";
        EXPECT_EQ(PrintJson(expected), PrintJson(ElementObject::Write(*info, ElementObject::kAllParts)));
    }
}

// An id can be posted as a number, a boolean or a text. Zero in each form, null and the null GUID
// all mean "no id" and clear it, while a missing member leaves it alone. A real number loses its
// fraction, so 2.75 is stored as "2".
TEST(ElementReaders, IdRule)
{
    const struct {
        const char* name;
        const char* posted;
        const char* expected;
    } cases[] = {
        {"integer", R"({"pen": 12})", "12"},
        {"negative", R"({"pen": -5})", "-5"},
        {"zero", R"({"pen": 0})", ""},
        {"real zero", R"({"pen": 0.0})", ""},
        {"real cut to an integer", R"({"pen": 2.75})", "2"},
        {"null", R"({"pen": null})", ""},
        {"boolean", R"({"pen": true})", "true"},
        {"text", R"({"pen": "pen-3"})", "pen-3"},
        {"null GUID", R"({"pen": "00000000-0000-0000-0000-000000000000"})", ""},
        {"null GUID in braces", R"({"pen": "{00000000-0000-0000-0000-000000000000}"})", ""},
        {"zero as text", R"({"pen": "0"})", ""},
        {"39 characters", R"({"pen": "123456789012345678901234567890123456789"})", "123456789012345678901234567890123456789"},
        {"absent", R"({"other": 1})", "previous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from "previous" separates an id that was cleared, which becomes "", from one
        // that was not touched.
        TStringId id("previous");
        ReadStringId(ParseJson(c.posted), "pen", id);
        EXPECT_STREQ(c.expected, id);
    }
}

// A failed read must not leave a half-written or emptied id. At 40 characters the text is one
// longer than the longest accepted in IdRule and is refused by the project's own check. Arrays,
// objects and numbers beyond a signed 32-bit integer, such as 4294967295, fail in the JSON
// conversion.
TEST(ElementReaders, IdsThatCannotBeReadLeaveTheIdAsItWas)
{
    const struct {
        const char* name;
        const char* posted;
        bool jsonError;
    } cases[] = {
        {"40 characters", R"({"pen": "1234567890123456789012345678901234567890"})", false},
        {"array", R"({"pen": [1]})", true},
        {"object", R"({"pen": {}})", true},
        {"beyond an integer", R"({"pen": 1e300})", true},
        {"beyond an integer, unsigned", R"({"pen": 4294967295})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStringId id("previous");
        // The two branches expect different exception types, so a caller that handles only one of
        // them would miss the other.
        if (c.jsonError)
            EXPECT_THROW(ReadStringId(ParseJson(c.posted), "pen", id), Json::Exception);
        else
            EXPECT_EQ("Too long string ID", MessageOf([&] { ReadStringId(ParseJson(c.posted), "pen", id); }));
        EXPECT_STREQ("previous", id);
    }
    // The long id follows the same rule with a higher limit: 79 characters are stored and 80 are
    // refused with the same message.
    TLongStringId longId;
    ReadLongStringId(ParseJson(R"({"o": ")" + std::string(79, 'o') + R"("})"), "o", longId);
    EXPECT_EQ(79u, std::string(longId).size());
    EXPECT_EQ("Too long string ID",
        MessageOf([&] { ReadLongStringId(ParseJson(R"({"o": ")" + std::string(80, 'o') + R"("})"), "o", longId); }));
}

// The posted structure_type selects which member supplies the id: building_material, composite or
// profile. With "composite" and both composite 17 and a building_material posted, the id becomes
// "17" and the material is ignored.
TEST(ElementReaders, StructureTypes)
{
    const struct {
        const char* posted;
        int32_t type;
        const char* id;
    } cases[] = {
        {R"({"structure_type": "basic", "building_material": "bm-1"})", TStructureRef::EBasic, "bm-1"},
        {R"({"structure_type": "composite", "composite": 17, "building_material": "bm-1"})", TStructureRef::EComposite, "17"},
        {R"({"structure_type": "profile", "profile": "p-2"})", TStructureRef::EProfile, "p-2"},
        {R"({"structure_type": "profile"})", TStructureRef::EProfile, ""},
        {R"({"composite": "c-9"})", TStructureRef::EComposite, "previous"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posted);
        TStructureRef structure;
        // The start value matters for the last row: the structure is already composite, yet a
        // posted composite is not read without structure_type, so "previous" stays. A posted type
        // without its id member clears the id instead, as the bare profile row shows.
        structure.structure_type = TStructureRef::EComposite;
        structure.id = "previous";
        ElementJson::ReadStructure(ParseJson(c.posted), structure);
        EXPECT_EQ(c.type, structure.structure_type);
        EXPECT_STREQ(c.id, structure.id);
    }
}

// Reading is not transactional: members are assigned one after another, and an exception leaves
// the earlier ones changed. The structure itself is all or nothing, keeping both its type and its
// id when either is refused.
TEST(ElementReaders, AnInvalidStructureTypeStopsTheReaderWhereItStands)
{
    TRoofAttributesHolder roof;
    roof.structure.structure_type = TStructureRef::EProfile;
    roof.structure.id = "profile-1";
    // The capital C makes the type invalid, since these texts are matched with regard to case. The
    // pen is read before the structure and roof_type after it, so the two show where the reader
    // stopped.
    const Json::Value posted = ParseJson(R"({"pen": "5", "structure_type": "Composite", "composite": "c",
        "roof_type": "poly"})");
    EXPECT_EQ("Invalid structure type: Composite", MessageOf([&] { roof.FromJson(posted); }));
    EXPECT_STREQ("5", roof.pen) << "members read before the structure keep their values";
    EXPECT_EQ(TStructureRef::EProfile, roof.structure.structure_type);
    EXPECT_STREQ("profile-1", roof.structure.id);
    EXPECT_EQ(TRoofAttributes::EPlane, roof.roof_type) << "members after it are not read";

    // A structure whose id is too long keeps its value too.
    EXPECT_EQ("Too long string ID", MessageOf([&] {
        // The type "basic" is valid here and only the 45-character id fails. The type must still
        // stay EProfile, otherwise the structure would pair a new type with the id of an old one.
        roof.FromJson(ParseJson(R"({"structure_type": "basic", "building_material": ")" + std::string(45, 'b') + R"("})"));
    }));
    EXPECT_EQ(TStructureRef::EProfile, roof.structure.structure_type);
}

// Type and renovation treat text differently. "Slab" is recognised in spite of its capital, but
// "Existing" is not and becomes undefined. An unknown type becomes EElementUnknown rather than
// keeping the old kind, and absent members keep what the header had.
TEST(ElementReaders, HeaderTexts)
{
    const struct {
        const char* posted;
        TElementType type;
        int32_t renovation;
    } cases[] = {
        {R"({"type": "Slab", "renovation": "new"})", EElementSlab, TElementInfoHeader::ENew},
        {R"({"type": "walls", "renovation": "undefined"})", EElementUnknown, TElementInfoHeader::EUndefined},
        {R"({"renovation": "Existing"})", EElementZone, TElementInfoHeader::EUndefined},
        {R"({"renovation": "demolished"})", EElementZone, TElementInfoHeader::EDemolished},
        {R"({"floor": -3})", EElementZone, TElementInfoHeader::EExisting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posted);
        TElementInfoHeader header;
        header.type = EElementZone;
        header.FromJson(ParseJson(c.posted));
        EXPECT_EQ(c.type, header.type);
        EXPECT_EQ(c.renovation, header.renovation);
    }
    TElementInfoHeader header;
    // Whole numbers are accepted as text and as reals, so "7" gives floor 7 and 2.0 gives layer 2.
    header.FromJson(ParseJson(R"({"floor": "7", "layer": 2.0, "design_option": "option"})"));
    EXPECT_EQ(7, header.floor);
    EXPECT_EQ(2, header.layer);
    EXPECT_STREQ("option", header.design_option);
}

// For these members an unknown text resets the value to a default instead of keeping it: a poly
// wall given "Trapezoid" becomes normal.
TEST(ElementReaders, EnumeratedTextsAndTheirFallbacks)
{
    TWallAttributesHolder wall;
    wall.wall_type = TWallAttributes::EPoly;
    wall.FromJson(ParseJson(R"({"wall_type": "Trapezoid"})"));
    EXPECT_EQ(TWallAttributes::ENormal, wall.wall_type);

    TBeamAttributesHolder beam;
    // This segment exists before the read and must come through unchanged at index 0. The three
    // posted ones land at indices 1 to 3, giving four in total, and both "oval" and an empty
    // object yield a rectangle.
    beam.AddSegment().beam_type = TBeamSegmentAttributes::EProfile;
    beam.FromJson(ParseJson(R"({"segments": [{"beam_type": "circle"}, {"beam_type": "oval"}, {}]})"));
    ASSERT_EQ(4u, beam.segments.size()) << "posted segments are appended";
    EXPECT_EQ(TBeamSegmentAttributes::EProfile, beam.segments[0].beam_type);
    EXPECT_EQ(TBeamSegmentAttributes::ECircle, beam.segments[1].beam_type);
    EXPECT_EQ(TBeamSegmentAttributes::ERectangle, beam.segments[2].beam_type);
    EXPECT_EQ(TBeamSegmentAttributes::ERectangle, beam.segments[3].beam_type);

    TShellAttributesHolder shell;
    shell.FromJson(ParseJson(R"({"shell_type": "revolved"})"));
    EXPECT_EQ(TShellAttributes::ERevolved, shell.shell_type);
}

// The veneer material is read only when the segment's core is basic, so the composite segment
// drops the posted "v2". The third segment posts no structure_type and still takes "v3".
TEST(ElementReaders, ColumnVeneerOnlyForBasicCores)
{
    TColumnAttributesHolder column;
    column.FromJson(ParseJson(R"({"segments": [
        {"structure_type": "basic", "veneer_building_material": "v1", "column_type": "profile"},
        {"structure_type": "composite", "composite": "c", "veneer_building_material": "v2"},
        {"veneer_building_material": "v3"}]})"));
    ASSERT_EQ(3u, column.segments.size());
    EXPECT_STREQ("v1", column.segments[0].veneer_building_material);
    EXPECT_EQ(TColumnSegmentAttributes::EProfile, column.segments[0].column_type);
    EXPECT_STREQ("", column.segments[1].veneer_building_material);
    EXPECT_STREQ("v3", column.segments[2].veneer_building_material) << "a new segment's core is basic";
}

TEST(ElementReaders, WallReferenceLineCornersDefaultToZero)
{
    TWallPlacementHolder wall;
    // Nines mark what the reader touched. Posting beg with only x sets beg_y to 0, because a
    // posted corner is read whole, while the missing end corner keeps both of its nines.
    wall.beg_x = wall.beg_y = wall.end_x = wall.end_y = 9;
    wall.height = 3;
    // The height uses a decimal comma inside a text and is read as 2.5. The posted
    // offset_from_outside is not taken over and stays 0.
    wall.FromJson(ParseJson(R"({"ref_line": {"beg": {"x": 1}}, "height": "2,5", "offset_from_outside": 4})"));
    EXPECT_EQ(1.0, wall.beg_x);
    EXPECT_EQ(0.0, wall.beg_y);
    EXPECT_EQ(9.0, wall.end_x);
    EXPECT_EQ(9.0, wall.end_y);
    EXPECT_EQ(2.5, wall.height) << "numbers given as text are read";
    EXPECT_EQ(0.0, wall.offset_from_outside);
}

TEST(ElementReaders, WallEndThicknessLeftOutMeansTheThickness)
{
    const struct {
        const char* why;
        const char* posted;
        double thickness, end;
    } cases[] = {
        {"a thickness alone makes a wall of one thickness", R"({"thickness": 0.5})", 0.5, 0.5},
        {"both given: a tapered wall", R"({"thickness": 0.5, "thicknes_end": 0.3})", 0.5, 0.3},
        {"an end thickness alone keeps the thickness", R"({"thicknes_end": 0.3})", 0.2, 0.3},
        {"neither: both kept", R"({"height": 3})", 0.2, 0.25},
    };
    for (const auto& c : cases) {
        TWallPlacementHolder wall;
        // The two start values differ from each other and from the posted ones, so each row shows
        // which source a result came from.
        wall.thickness = 0.2;
        wall.thicknes_end = 0.25;
        wall.FromJson(ParseJson(c.posted));
        EXPECT_EQ(c.thickness, wall.thickness) << c.why;
        EXPECT_EQ(c.end, wall.thicknes_end) << c.why;
    }
}

// The two members react differently to absence: a missing fix_point becomes begin, while a missing
// direction_z keeps the flag. Texts are matched with regard to case for fix_point, so "Center"
// also ends as begin.
TEST(ElementReaders, DoorFixPointAndDirectionZ)
{
    const struct {
        const char* posted;
        bool asWallBefore;
        int32_t fixPoint;
        bool asWall;
    } cases[] = {
        {R"({})", true, TDoorPlacement::EBegin, true},
        {R"({"fix_point": "end", "direction_z": "vertical"})", true, TDoorPlacement::EEnd, false},
        {R"({"fix_point": "center", "direction_z": "as wall"})", false, TDoorPlacement::ECenter, true},
        {R"({"fix_point": "Center", "direction_z": "sideways"})", true, TDoorPlacement::EBegin, true},
        {R"({"fix_point": "unkwnown", "direction_z": "Vertical"})", false, TDoorPlacement::EBegin, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posted);
        TDoorPlacementHolder door;
        // EEnd is neither the fallback nor what most rows expect, so a fix point that was merely
        // left alone would show up as a failure.
        door.fix_point = TDoorPlacement::EEnd;
        door.direction_z_as_wall = c.asWallBefore;
        door.FromJson(ParseJson(c.posted));
        EXPECT_EQ(c.fixPoint, door.fix_point);
        EXPECT_EQ(c.asWall, door.direction_z_as_wall);
    }
    TDoorPlacementHolder door;
    // Unlike a wall's reference line corner, a posted direction with only y keeps the x it had, so
    // 3 stays.
    door.direction_x = 3;
    door.FromJson(ParseJson(R"({"direction": {"y": 2}, "lower": 0.5})"));
    EXPECT_EQ(3.0, door.direction_x);
    EXPECT_EQ(2.0, door.direction_y);
    EXPECT_EQ(0.5, door.lower);
}

// With a circular opening to start from, both an unknown text and a missing member end as
// circular. A wall's type, by contrast, falls back to a fixed default when its text is unknown.
TEST(ElementReaders, OpeningShapeType)
{
    const struct {
        const char* posted;
        int32_t expected;
    } cases[] = {
        {R"({"shape_type": "polygon"})", TOpeningPlacement::EPolygon},
        {R"({"shape_type": "rectangular"})", TOpeningPlacement::ERectangular},
        {R"({"shape_type": "circular"})", TOpeningPlacement::ECircular},
        {R"({"shape_type": "oval"})", TOpeningPlacement::ECircular},
        {R"({})", TOpeningPlacement::ECircular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.posted);
        TOpeningPlacementHolder opening;
        opening.shape_type = TOpeningPlacement::ECircular;
        opening.FromJson(ParseJson(c.posted));
        EXPECT_EQ(c.expected, opening.shape_type);
    }
}

// The document name is checked before anything is assigned, with 255 characters as the longest
// accepted. This differs from the roof reader, where members ahead of the failing one are already
// changed.
TEST(ElementReaders, ObjectDocumentNameAndPlaceability)
{
    TObjectAttributesHolder object;
    object.FromJson(ParseJson(R"({"document_name": ")" + std::string(255, 'd') + R"("})"));
    EXPECT_EQ(255u, std::string(object.document_name).size());
    // An unset flag converts to false, and reading without the member turns it into a definite
    // false. After this, unset can no longer be told from false for this flag.
    EXPECT_TRUE(object.is_placeable.IsSet()) << "is_placeable always becomes set";
    EXPECT_FALSE(static_cast<bool>(object.is_placeable));

    // Gives the object values that the refused read below must leave intact. That read also posts
    // a pen and is_placeable false, so an assignment made too early would be seen.
    object.SetDocumentName("Chair.gsm");
    object.is_placeable = true;
    EXPECT_EQ("Too long document name", MessageOf([&] {
        object.FromJson(ParseJson(R"({"pen": "2", "document_name": ")" + std::string(256, 'd') + R"(", "is_placeable": false})"));
    }));
    EXPECT_STREQ("Chair.gsm", object.document_name);
    EXPECT_STREQ("", object.pen) << "the name is refused before any member is read";
    EXPECT_TRUE(static_cast<bool>(object.is_placeable));

    // Both flags are posted as true and still stay unset: the reader does not take them from JSON.
    object.FromJson(ParseJson(R"({"is_template": true, "missing_definition": true})"));
    EXPECT_TRUE(static_cast<bool>(object.is_placeable)) << "a missing member keeps the value";
    EXPECT_FALSE(object.is_template.IsSet());
    EXPECT_FALSE(object.missing_definition.IsSet());
}

TEST(ElementReaders, LampColourComponentsDefaultToZeroAndParIsOptional)
{
    TLampAttributesHolder lamp;
    // Every component starts at 0.5, so the zeros below come from the reader. A posted
    // light_colour is read whole: green alone resets red and blue.
    lamp.red = lamp.green = lamp.blue = 0.5;
    lamp.parameters.FromJson(ParseJson(R"({"kept": 1})"));
    lamp.FromJson(ParseJson(R"({"light_colour": {"green": 1}})"));
    EXPECT_EQ(0.0, lamp.red);
    EXPECT_EQ(1.0, lamp.green);
    EXPECT_EQ(0.0, lamp.blue);
    EXPECT_EQ(1u, lamp.parameters.records.size()) << "no \"par\", no parameters gained";
    // Posted parameters are added to those already present, so the count goes from one to two
    // instead of staying at one.
    lamp.FromJson(ParseJson(R"({"par": {"p": 2}})"));
    EXPECT_EQ(2u, lamp.parameters.records.size());
}

// Each list is replaced as a whole when its member is posted and kept otherwise, so an empty array
// is the way to clear one.
TEST(ElementReaders, SolidOperationsListsAreReplacedOnlyWhenPosted)
{
    TSolidOperations operations;
    // The sizes are chosen to tell the outcomes apart: one target replaced by two gives two,
    // whereas appending would give three.
    operations.operators.resize(2);
    operations.targets.resize(1);
    // "substract_up" is the spelling the reader expects for ESubtractUp. The text "sub" matches
    // nothing and falls back to EIntersect, and the numeric element 5 becomes the id "5".
    operations.FromJson(ParseJson(R"({"targets": [{"element": 5, "operation": "substract_up", "ignore_holes": true},
        {"operation": "sub"}]})"));
    EXPECT_EQ(2u, operations.operators.size()) << "no \"operators\" keeps them";
    ASSERT_EQ(2u, operations.targets.size());
    EXPECT_STREQ("5", operations.targets[0].element);
    EXPECT_EQ(TSolidInfo::ESubtractUp, operations.targets[0].operation);
    EXPECT_TRUE(operations.targets[0].ignore_holes);
    EXPECT_FALSE(operations.targets[0].operator_attributes);
    EXPECT_EQ(TSolidInfo::EIntersect, operations.targets[1].operation);

    operations.FromJson(ParseJson(R"({"operators": []})"));
    EXPECT_TRUE(operations.operators.empty()) << "\"operators\": [] empties them";
}

// A zone takes its two positions from JSON but not its related elements or wall parts, which stay
// empty even when posted. Among the attributes, is_manual is likewise left alone, and a pen of 0
// follows the id rule and becomes empty.
TEST(ElementReaders, ZonePositionsOnly)
{
    TZonePlacementHolder zone;
    zone.FromJson(ParseJson(R"({"pos": {"x": 1, "y": 2}, "refPos": {"x": 3, "y": 4},
        "walls": ["w"], "wall_parts": [{"guid": "w"}]})"));
    EXPECT_EQ(1.0, zone.pos_x);
    EXPECT_EQ(2.0, zone.pos_y);
    EXPECT_EQ(3.0, zone.refPos_x);
    EXPECT_EQ(4.0, zone.refPos_y);
    EXPECT_TRUE(zone.related.empty());
    EXPECT_TRUE(zone.wall_parts.empty());

    TZoneAttributesHolder attributes;
    attributes.FromJson(ParseJson(R"({"pen": 0, "name": "Room", "is_manual": true, "room_height": 2.5})"));
    EXPECT_STREQ("", attributes.pen);
    EXPECT_STREQ("Room", attributes.name);
    EXPECT_FALSE(attributes.is_manual);
    EXPECT_EQ(2.5, attributes.room_height);
}

TEST(ElementReaders, WrongJsonKindsRaiseTheJsonError)
{
    const struct {
        const char* name;
        // The read is held as a function so that parsing and reading both run inside EXPECT_THROW,
        // not while the table is being built.
        std::function<void()> read;
    } cases[] = {
        {"text as a point coordinate", [] { TObjectPlacementHolder().FromJson(ParseJson(R"({"position": {"x": "a"}})")); }},
        {"array where an object is walked", [] { TWallPlacementHolder().FromJson(ParseJson(R"({"ref_line": [1]})")); }},
        {"object as a renovation", [] { TElementInfoHeader().FromJson(ParseJson(R"({"renovation": {}})")); }},
        {"array as a document name", [] { TObjectAttributesHolder().FromJson(ParseJson(R"({"document_name": []})")); }},
        {"array as a placement", [] { TDoorPlacementHolder().FromJson(ParseJson("[1]")); }},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.read(), Json::Exception) << c.name;
}

} // namespace
