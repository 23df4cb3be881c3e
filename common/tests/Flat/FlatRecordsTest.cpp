/*
 * Drives the flat C functions that copy element records between host structs and library objects,
 * and checks the bytes that come back. A table of parts pairs each Set and Get function with a
 * record maker and a library type name, and a second table gives offset, size and kind of the
 * fields. The parameterized tests join the two by that name: they read the fresh record, set a
 * generated block, read again and compare field by field. The tests after them use named structs,
 * follow the links that a Get hands out to add to lists, and try indexes and ids outside the
 * limits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Elements/TBeamInfo.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TLampInfo.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TOpeningInfo.h"
#include "Elements/TRoofInfo.h"
#include "Elements/TShellInfo.h"
#include "Elements/TSkylightInfo.h"
#include "Elements/TSlabInfo.h"
#include "Elements/TWallInfo.h"
#include "Elements/TZoneInfo.h"
#include "Flat/FlatHostFixture.h"

namespace korvex::test {
namespace {

// The parameter is a base reference, so a derived info is converted to its TElementInfo part
// before the cast and the handle holds that part's address. Casting a derived pointer directly
// would skip this adjustment. The handle owns nothing and is valid as long as the info lives.
KXElementRecord* Handle(TElementInfo& info)
{
    return reinterpret_cast<KXElementRecord*>(&info);
}

// One field of a host record, from the layout table of the header.
struct Row {
    // Compared by text with PartCase::library to find the rows of a part, so both must be spelled
    // alike.
    const char* library;
    size_t offset;
    size_t size;
    // Decides how ExpectSealed compares the field; a kind it does not name falls into the branch
    // for ids.
    std::string kind;
};
// The null pointer is never dereferenced, because sizeof does not evaluate its operand. The size
// comes from the host struct's field, while the offset is taken from the table as written there.
#define KX_TEST_ROW(Record, Library, field, libraryField, offset, kind) \
    Row{#Library, offset, sizeof(static_cast<Record*>(nullptr)->field), #kind},
const Row kRows[] = {KX_FLAT_RECORD_OFFSETS(KX_TEST_ROW)};
#undef KX_TEST_ROW

// A part of one kind: its record maker, library type and accessors over raw bytes.
struct PartCase {
    // Also becomes the test name once the spaces are removed, so it must be unique and otherwise
    // alphanumeric.
    const char* name;
    std::function<std::unique_ptr<TElementInfo>()> make;
    const char* library;
    // Size of the host struct; the buffers passed to set and get must have at least this many
    // bytes.
    size_t size;
    std::function<void(KXElementRecord*, const void*)> set;
    std::function<void(KXElementRecord*, void*)> get;
};

// Returns a factory and not a record, so that every test run works on a fresh object and no state
// passes from one case to the next.
template <typename Info>
std::function<std::unique_ptr<TElementInfo>()> Maker()
{
    return []() { return std::make_unique<Info>(TStringId("E1")); };
}

// Record is named at the call and must match the parameter types of both functions, so a setter
// paired with a getter of another struct does not compile. The lambdas then hide the type behind
// void pointers, which lets parts of different structs share one vector.
template <typename Record>
PartCase Part(const char* name, std::function<std::unique_ptr<TElementInfo>()> make, const char* library,
    void (*set)(KXElementRecord*, const Record*), void (*get)(KXElementRecord*, Record*))
{
    return PartCase{name, std::move(make), library, sizeof(Record),
        [set](KXElementRecord* record, const void* in) { set(record, static_cast<const Record*>(in)); },
        [get](KXElementRecord* record, void* out) { get(record, static_cast<Record*>(out)); }};
}

// Expands to three Part expressions with commas between them and none at the end, so that it can
// stand as an item of an initializer list. Kind is pasted into the function names: Wall gives
// WallInfo_SetAttributes and WallInfo_GetAttributes, and the case name "Wall attributes".
#define KX_TEST_PARTS(Kind, Info, Attributes, AttributesType, Placement, PlacementType, Quantities, QuantitiesType) \
    Part<Attributes>(#Kind " attributes", Maker<Info>(), #AttributesType, Kind##Info_SetAttributes, \
        Kind##Info_GetAttributes), \
        Part<Placement>(#Kind " placement", Maker<Info>(), #PlacementType, Kind##Info_SetPlacement, \
            Kind##Info_GetPlacement), \
        Part<Quantities>(#Kind " quantities", Maker<Info>(), #QuantitiesType, Kind##Info_SetQuantities, \
            Kind##Info_GetQuantities)

// GoogleTest finds this by argument-dependent lookup, so a failing case is shown by its name and
// not as a dump of the struct's bytes.
void PrintTo(const PartCase& c, std::ostream* out)
{
    *out << c.name;
}

// The parts of the thirteen kinds.
std::vector<PartCase> KindParts()
{
    // Several kinds share a struct: Window uses the Door types, and Slab, Roof and Shell share
    // their quantities. The shared rows are still run through each kind's own functions. Skylight
    // and Zone are listed without a placement, which has its own test for each of them below.
    return {
        KX_TEST_PARTS(Wall, TWallInfo, KXWallAttributes, TWallAttributes, KXWallPlacement, TWallPlacement,
            KXWallQuantities, TWallQuantities),
        KX_TEST_PARTS(Slab, TSlabInfo, KXSlabAttributes, TSlabAttributes, KXLinkedPlacement, TSlabPlacement,
            KXHorizontalQuantities, THorizontalStructureQuantities),
        KX_TEST_PARTS(Roof, TRoofInfo, KXRoofAttributes, TRoofAttributes, KXLinkedPlacement, TRoofPlacement,
            KXHorizontalQuantities, THorizontalStructureQuantities),
        KX_TEST_PARTS(Shell, TShellInfo, KXShellAttributes, TShellAttributes, KXLinkedPlacement, TShellPlacement,
            KXHorizontalQuantities, THorizontalStructureQuantities),
        KX_TEST_PARTS(Column, TColumnInfo, KXColumnAttributes, TColumnAttributes, KXLinkedPlacement,
            TColumnPlacement, KXColumnQuantities, TColumnQuantities),
        KX_TEST_PARTS(Beam, TBeamInfo, KXBeamAttributes, TBeamAttributes, KXLinkedPlacement, TBeamPlacement,
            KXBeamQuantities, TBeamQuantities),
        KX_TEST_PARTS(Door, TDoorInfo, KXDoorAttributes, TDoorAttributes, KXDoorPlacement, TDoorPlacement,
            KXDoorQuantities, TDoorQuantities),
        KX_TEST_PARTS(Window, TWindowInfo, KXDoorAttributes, TDoorAttributes, KXDoorPlacement, TDoorPlacement,
            KXDoorQuantities, TDoorQuantities),
        Part<KXSkylightAttributes>("Skylight attributes", Maker<TSkylightInfo>(), "TSkylightAttributes",
            SkylightInfo_SetAttributes, SkylightInfo_GetAttributes),
        Part<KXSkylightQuantities>("Skylight quantities", Maker<TSkylightInfo>(), "TSkylightQuantities",
            SkylightInfo_SetQuantities, SkylightInfo_GetQuantities),
        KX_TEST_PARTS(Lamp, TLampInfo, KXLampAttributes, TLampAttributes, KXLinkedPlacement, TLampPlacement,
            KXObjectQuantities, TObjectQuantities),
        KX_TEST_PARTS(Object, TObjectInfo, KXObjectAttributes, TObjectAttributes, KXObjectPlacement,
            TObjectPlacement, KXObjectQuantities, TObjectQuantities),
        KX_TEST_PARTS(Opening, TOpeningInfo, KXOpeningAttributes, TOpeningAttributes, KXOpeningPlacement,
            TOpeningPlacement, KXDoorQuantities, TDoorQuantities),
        Part<KXZoneAttributes>("Zone attributes", Maker<TZoneInfo>(), "TZoneAttributes", ZoneInfo_SetAttributes,
            ZoneInfo_GetAttributes),
        Part<KXZoneQuantities>("Zone quantities", Maker<TZoneInfo>(), "TZoneQuantities", ZoneInfo_SetQuantities,
            ZoneInfo_GetQuantities),
    };
}

// The same and the header every kind has.
std::vector<PartCase> Parts()
{
    std::vector<PartCase> parts = KindParts();
    // The header goes through TElementInfo functions that are not tied to one kind, so it has no
    // place in KindParts, whose cases are also tried on a record of the wrong kind. A wall stands
    // in for any element here.
    parts.push_back(Part<KXElementHeader>("Header", Maker<TWallInfo>(), "TElementInfoHeader", TElementInfo_SetHeader,
        TElementInfo_GetHeader));
    return parts;
}

#undef KX_TEST_PARTS

// Runs one part through a full round trip on raw bytes. Because the checks follow the layout
// table, a new part needs an entry in KindParts and rows in that table, but no new test code.
class FlatRecordPartTest : public FlatHostFixture, public testing::WithParamInterface<PartCase> {
protected:
    // Sets a block of `fill` bytes (a pattern when 0 is not asked for) and checks
    // what a Get gives back, field by field.
    void ExpectSealed(bool zeros)
    {
        const PartCase& c = GetParam();
        std::unique_ptr<TElementInfo> info = c.make();
        // The 0xee fill makes a field that Get fails to write differ from both the pattern and the
        // zeros.
        std::vector<unsigned char> before(c.size), incoming(c.size), after(c.size, 0xee);
        // Read before the Set, since links and kept fields are compared with what the record held
        // at the start and not with the incoming bytes.
        c.get(Handle(*info), before.data());
        // The pattern stays between 0x21 and 0x7a, so it has no zero byte: ids arrive without an
        // end and flags arrive as values other than 1. Byte 0 is 0x21, byte 1 is 0x28, and byte 13
        // is 0x22 because 91 % 90 is 1. Neighbouring bytes differ, which exposes a field copied
        // from a shifted offset.
        for (size_t i = 0; i < c.size; ++i)
            incoming[i] = zeros ? 0 : static_cast<unsigned char>(0x21 + (i * 7) % 90);
        c.set(Handle(*info), incoming.data());
        c.get(Handle(*info), after.data());
        size_t checked = 0;
        for (const Row& row : kRows) {
            if (c.library != std::string(row.library))
                continue;
            // Counts the bytes covered. If the library name matched no row, the loop would compare
            // nothing and the test would pass without having checked the part.
            checked += row.size;
            const unsigned char* in = incoming.data() + row.offset;
            const unsigned char* out = after.data() + row.offset;
            const std::string where = std::string(c.name) + " at " + std::to_string(row.offset);
            if (row.kind == "Plain") {
                EXPECT_EQ(std::memcmp(in, out, row.size), 0) << where;
            } else if (row.kind == "Link" || row.kind == "Kept") {
                // Whatever the host sends here must be ignored, be it the pattern or a null.
                EXPECT_EQ(std::memcmp(before.data() + row.offset, out, row.size), 0) << where << ": kept";
            } else if (row.kind == "Bool") {
                // The incoming byte is a pattern value such as 0x28, yet 1 must come back: a flag
                // is normalized, not copied.
                EXPECT_EQ(out[0], zeros ? 0 : 1) << where;
            } else {
                // In a Structure row the id follows a four-byte field, so the text is measured
                // from there. The comparison of bytes below still covers the whole row.
                const size_t skip = row.kind == "Structure" ? 4 : 0;
                // The last byte is left out because it is overwritten with the terminator, while
                // all the bytes before it must survive.
                EXPECT_EQ(std::memcmp(in, out, row.size - 1), 0) << where;
                EXPECT_EQ(out[row.size - 1], 0) << where << ": the id ends";
                // For a Structure row of 44 bytes the limit is 44 - 4 - 1 = 39 characters, which
                // leaves one byte for the terminator.
                EXPECT_LE(std::strlen(reinterpret_cast<const char*>(out + skip)), row.size - skip - 1) << where;
            }
        }
        EXPECT_GT(checked, 0u) << c.name << ": the layout table names the part";
        // A round trip on the right kind must not log an error, even when the ids had to be cut.
        EXPECT_TRUE(Reports().empty());
    }
};

// The round trip proves that an id has its end after Set and Get together; it does not tell which
// of the two put it there.
TEST_P(FlatRecordPartTest, APatternComesBackWithIdsEndedAndLinksKept)
{
    ExpectSealed(false);
}

// A host that clears its struct sends null links. If Set stored them, the record would lose the
// way to its own lists.
TEST_P(FlatRecordPartTest, ABlockOfZerosKeepsTheLinks)
{
    ExpectSealed(true);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FlatRecordPartTest, testing::ValuesIn(Parts()),
    [](const testing::TestParamInfo<PartCase>& info) {
        // GoogleTest does not accept spaces in parameter names, so "Wall attributes" is registered
        // as "Wallattributes".
        std::string name = info.param.name;
        std::erase(name, ' ');
        return name;
    });

// A suite of its own, so that it can be instantiated with KindParts alone. The tests of the base
// fixture are not repeated for it, since GoogleTest binds a TEST_P to the fixture it names.
class FlatRecordKindTest : public FlatRecordPartTest {};

TEST_P(FlatRecordKindTest, ARecordOfAnotherKindIsRefused)
{
    // The prefix test on the case name is what keeps the record's kind different from the part's.
    // A new Zone part must therefore have a name that starts with "Zone".
    const PartCase& c = GetParam();
    // A zone for every part but the zone's own, a wall for those.
    std::unique_ptr<TElementInfo> other = std::string(c.name).rfind("Zone", 0) == 0
                                              ? std::unique_ptr<TElementInfo>(std::make_unique<TWallInfo>(TStringId("W")))
                                              : std::make_unique<TZoneInfo>(TStringId("Z"));
    // The block has a known fill, so a Get that wrote anything before refusing would show.
    std::vector<unsigned char> block(c.size, 0x41);
    c.get(Handle(*other), block.data());
    EXPECT_EQ(block, std::vector<unsigned char>(c.size, 0x41));
    c.set(Handle(*other), block.data());
    // One report from the Get and one from the Set: each refusal is logged, not silently dropped.
    EXPECT_EQ(Reports().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FlatRecordKindTest, testing::ValuesIn(KindParts()),
    [](const testing::TestParamInfo<PartCase>& info) {
        std::string name = info.param.name;
        std::erase(name, ' ');
        return name;
    });

using FlatRecordsTest = FlatHostFixture;

TEST_F(FlatRecordsTest, TheLibrarySeesWhatTheHostWrote)
{
    TWallInfo wall(TStringId("W1"));
    KXWallAttributes attributes;
    // Fills the whole struct first, links included. The Set below writes all the attributes back,
    // so a struct left uninitialized would put garbage in the fields this test does not assign.
    WallInfo_GetAttributes(Handle(wall), &attributes);
    std::strcpy(attributes.contour_pen, "12");
    attributes.structure.structure_type = 1;
    std::strcpy(attributes.structure.id, "Composite 7");
    attributes.has_doors = 1;
    WallInfo_SetAttributes(Handle(wall), &attributes);
    EXPECT_STREQ(static_cast<const char*>(wall.attributes.contour_pen), "12");
    EXPECT_EQ(wall.attributes.structure.structure_type, TStructureRef::EComposite);
    EXPECT_STREQ(static_cast<const char*>(wall.attributes.structure.id), "Composite 7");
    EXPECT_TRUE(static_cast<bool>(wall.attributes.has_doors));

    KXElementHeader header;
    TElementInfo_GetHeader(Handle(wall), &header);
    EXPECT_STREQ(header.id, "W1");
    EXPECT_EQ(header.type, EElementWall);
    // Type and floor are changed in the same call to show that the type alone is ignored and the
    // rest of the header is still taken.
    header.type = EElementZone;
    header.floor = 3;
    TElementInfo_SetHeader(Handle(wall), &header);
    EXPECT_EQ(wall.header.type, EElementWall) << "the record keeps its kind";
    EXPECT_EQ(wall.header.floor, 3);
}

TEST_F(FlatRecordsTest, ListsGrowThroughTheirLinks)
{
    TBeamInfo beam(TStringId("B1"));
    KXBeamAttributes attributes;
    // The Get is needed for its segments_link, the handle through which the Add call reaches the
    // beam's own list.
    BeamInfo_GetAttributes(Handle(beam), &attributes);
    KXBeamSegmentAttributes segment;
    // Leaves the id without a terminator; the type is assigned afterwards because the fill has
    // overwritten it too.
    std::memset(&segment, 'x', sizeof(segment));
    segment.beam_type = 2;
    BeamInfo_AddAttributesSegment(attributes.segments_link, &segment);
    ASSERT_EQ(beam.attributes.segments.size(), 1u);
    EXPECT_EQ(std::strlen(beam.attributes.segments[0].id), 39u) << "the id ends inside its field";
    EXPECT_EQ(beam.attributes.segments[0].beam_type, 2);

    KXBeamQuantities quantities;
    BeamInfo_GetQuantities(Handle(beam), &quantities);
    // The values run from 1 to 9 in field order, so the last one, 9, must turn up as ends_surface;
    // a skipped or swapped field would shift it.
    const KXBeamSegmentQuantity part{{1, 2}, {3, 4}, 5, 6, 7, 8, 9};
    BeamInfo_AddQuantitiesSegment(quantities.segments_link, &part);
    // Uses at() so that an empty list fails with an exception instead of an invalid read.
    EXPECT_EQ(beam.quantities.segments.at(0).ends_surface, 9.0);
    KXLayerQuantity layer{0.5, 2.0, "Brick", 3};
    // Returns the added layer, or null, so the pointer is asserted before it is read.
    KXLayerQuantity* added = TCompositeQuantities_AddLayer(quantities.layers_link, &layer);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->component, 3);
    EXPECT_STREQ(added->building_material, "Brick");
    EXPECT_EQ(beam.quantities.GetLayersCount(), 1);

    KXLinkedPlacement placement;
    BeamInfo_GetPlacement(Handle(beam), &placement);
    const KXPlacementRelation relation{1, "W7"};
    TElementPlacement_AddRelation(placement.placement_link, &relation);
    ASSERT_EQ(beam.placement.relations.size(), 1u);
    EXPECT_STREQ(static_cast<const char*>(beam.placement.relations[0].id), "W7");

    TColumnInfo column(TStringId("C1"));
    KXColumnAttributes columnAttributes;
    ColumnInfo_GetAttributes(Handle(column), &columnAttributes);
    const KXColumnSegmentAttributes columnSegment{"S1", {0, "M"}, 1, "E", "V"};
    ColumnInfo_AddAttributeSegment(columnAttributes.segments_link, &columnSegment);
    KXColumnQuantities columnQuantities;
    ColumnInfo_GetQuantities(Handle(column), &columnQuantities);
    // Zeroed first, so that area is the one value that differs from zero.
    KXColumnSegmentQuantity columnPart{};
    columnPart.area = 4.5;
    ColumnInfo_AddQuantitySegment(columnQuantities.segments_link, &columnPart);
    EXPECT_EQ(column.attributes.segments.size(), 1u);
    EXPECT_EQ(column.quantities.segments.at(0).area, 4.5);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FlatRecordsTest, TheZoneHeadIsReadAndOnlyItsScalarsWritten)
{
    TZoneInfo zone(TStringId("Z1"));
    zone.placement.pos_x = 1.5;
    // Put in directly on the library side, so the count of 2 checked later is this part plus the
    // one added through the link.
    zone.placement.wall_parts.push_back(TZoneWallPart{TStringId("W1"), 2, 0.0, 1.0});
    KXZonePlacement head;
    ZoneInfo_GetPlacement(Handle(zone), &head);
    EXPECT_EQ(head.pos_x, 1.5);
    const KXZoneWallPart wallPart{"W2", 1, 0.25, 0.75};
    // The head carries no lists itself; its self_link is the handle that all the Add calls need.
    ZonePlacement_AddRelatedWallPart(head.self_link, &wallPart);
    const KXZoneBeamPart beamPart{"B1", 0.0, 1.0};
    ZonePlacement_AddRelatedBeamPart(head.self_link, &beamPart);
    ZonePlacement_AddRelatedElement(head.self_link, EElementColumn, "C1");
    // Related elements are grouped by type, so the second column joins the first under the same
    // key.
    ZonePlacement_AddRelatedElement(head.self_link, EElementColumn, "C2");
    EXPECT_EQ(zone.placement.wall_parts.size(), 2u);
    EXPECT_EQ(zone.placement.beam_parts.size(), 1u);
    EXPECT_EQ(zone.placement.related[EElementColumn].size(), 2u);

    head.pos_x = 7;
    head.pos_y = 8;
    head.refPos_x = 9;
    head.refPos_y = 10;
    // Sent as null to show that Set takes the four coordinates but neither the link nor, through
    // it, the lists.
    head.self_link = nullptr;
    ZoneInfo_SetPlacement(Handle(zone), &head);
    EXPECT_EQ(zone.placement.refPos_y, 10.0);
    EXPECT_EQ(zone.placement.self_link, &static_cast<TZonePlacement&>(zone.placement)) << "the head's link is the record's";
    EXPECT_EQ(zone.placement.wall_parts.size(), 2u) << "the lists stay";

    // The head still holds the null assigned above, so this call has no list to add to and must
    // return without harm.
    ZonePlacement_AddRelatedElement(head.self_link, EElementColumn, "C3");
    // Uses the record's own link, which is still valid, with an id of 42 characters.
    ZonePlacement_AddRelatedElement(reinterpret_cast<KXZonePlacementLists*>(zone.placement.self_link),
        EElementColumn, "0123456789012345678901234567890123456789xx");
    // Two calls failed but one report is expected, and its message belongs to the long id.
    ASSERT_EQ(Reports().size(), 1u) << "a null list is logged; a too long id is reported";
    EXPECT_EQ(Reports()[0].message, "Too long string ID");
}

TEST_F(FlatRecordsTest, TheSkylightPlacementLeavesTheHostsBlockUntouched)
{
    TSkylightInfo skylight(TStringId("S1"));
    unsigned char block[16];
    // Each byte has the same known value, so one written by either the Get or the Set would be
    // noticed.
    std::memset(block, 0x33, sizeof(block));
    SkylightInfo_GetPlacement(Handle(skylight), block);
    SkylightInfo_SetPlacement(Handle(skylight), block);
    for (unsigned char byte : block)
        EXPECT_EQ(byte, 0x33);
}

TEST_F(FlatRecordsTest, ObjectParametersAndTheirIndexes)
{
    TObjectInfo object(TStringId("O1"));
    KXObjectAttributes attributes;
    ObjectInfo_GetAttributes(Handle(object), &attributes);
    KXParameters* parameters = attributes.parameters_link;
    // Adding a value returns its index in the list of its type: the first real number gets 0 and
    // the second 1.
    EXPECT_EQ(ObjectParameters_AddRealValue(parameters, 1.5), 0);
    EXPECT_EQ(ObjectParameters_AddRealValue(parameters, 2.5), 1);
    // The last character lies outside the basic plane, so it takes two UTF-16 units and shows that
    // surrogate pairs survive the conversion to UTF-8 and back.
    const int text = ObjectParameters_AddStringValue(parameters, u"\u0160ed\u00e1 \U0001F600");
    EXPECT_EQ(Taken(ObjectParameters_GetStringValue(parameters, text)), "\u0160ed\u00e1 \U0001F600");
    KXParameterRecord entry{};
    std::strcpy(entry.name, "A");
    entry.kind = 1;
    entry.value.number = 0.75;
    ObjectParameters_AddParameter(parameters, &entry);
    // Two real numbers and a text were added before, yet the count is 1: values and parameters are
    // separate lists with separate indexes.
    EXPECT_EQ(ObjectParameters_GetParametersCount(parameters), 1);
    KXParameterRecord read{};
    ObjectParameters_GetParameter(parameters, 0, &read);
    EXPECT_STREQ(read.name, "A");
    EXPECT_EQ(read.value.number, 0.75);
    EXPECT_EQ(Taken(ObjectParameters_GetName(parameters, 0)), "A");
    EXPECT_EQ(ObjectParameters_GetRealValue(parameters, 1), 2.5);

    // Outside the lists: untouched records, null texts, 0.
    KXParameterRecord untouched;
    std::memset(&untouched, 0x44, sizeof(untouched));
    // With one parameter stored, index 1 is the first one outside the list.
    ObjectParameters_GetParameter(parameters, 1, &untouched);
    EXPECT_EQ(untouched.kind, 0x44444444);
    EXPECT_EQ(ObjectParameters_GetName(parameters, -1), nullptr);
    EXPECT_EQ(ObjectParameters_GetRealValue(parameters, 2), 0.0);
    EXPECT_EQ(Taken(ObjectParameters_GetStringValue(parameters, 9)), "");
    // An index outside a list is an ordinary answer here and is not reported as an error.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FlatRecordsTest, SharedPartsOfARecord)
{
    TSlabInfo slab(TStringId("S1"));
    KXGeometry* geometry = TElementInfo_GetGeometry(Handle(slab));
    const KXPoint3D normal{0, 0, 1};
    Geometry_SetNormal(geometry, &normal);
    KXPoint3D read{};
    Geometry_GetNormal(geometry, &read);
    EXPECT_EQ(read.z, 1.0);
    KXShape3D* shape = Shape3D_Create();
    Geometry_AddShape(geometry, shape);
    // The host deletes its handle right after adding the shape, and the geometry must still give
    // the shape out.
    Shape3D_Delete(shape);
    EXPECT_EQ(Geometry_GetShapesCount(geometry), 1);
    EXPECT_NE(Geometry_GetShape(geometry, 0), nullptr);
    EXPECT_EQ(Geometry_GetShape(geometry, 1), nullptr);
    EXPECT_EQ(Geometry_GetShape(geometry, -1), nullptr);

    KXXmlProperties* properties = KorvexUserData_GetProperties(TElementInfo_GetUserData(Handle(slab)));
    KorvexXMLProperties_SetUniquePropertyValue(properties, "Source", u"flat");
    // Deleting the handle must not undo the change: the property was written to the record's own
    // data, as the check on slab.user_data shows.
    KorvexXMLProperties_Delete(properties);
    EXPECT_TRUE(slab.user_data.GetProperties().HasUniquePropertyValue("Source"));
    EXPECT_EQ(IFCUserData_GetPropertySetsCount(TElementInfo_GetIFC(Handle(slab))), 0);
}

TEST_F(FlatRecordsTest, StringListsKeepNonAsciiTextAndGiveNullForEmpty)
{
    std::vector<std::string> ids;
    // The handle is the address of the vector itself, so the entries can also be checked directly
    // from the library side.
    auto* list = reinterpret_cast<KXStringList*>(&ids);
    StringVector_Append(list, u"\u017dlut\u00fd k\u016f\u0148 \U0001F40E");
    StringVector_Append(list, u"");
    EXPECT_EQ(StringVector_GetSize(list), 2);
    EXPECT_EQ(Taken(StringVector_Get(list, 0)), "\u017dlut\u00fd k\u016f\u0148 \U0001F40E");
    // An empty entry and an index past the end both give null, so a caller must use the size to
    // tell them apart.
    EXPECT_EQ(StringVector_Get(list, 1), nullptr);
    EXPECT_EQ(StringVector_Get(list, 2), nullptr);
    // The UTF-16 input is stored as UTF-8.
    EXPECT_EQ(ids[0], "\u017dlut\u00fd k\u016f\u0148 \U0001F40E");
}

} // namespace
} // namespace korvex::test
