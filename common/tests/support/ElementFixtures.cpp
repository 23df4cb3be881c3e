/*
 * Builds element records filled with fixed sample values, one shape of record per element type.
 * FilledRecord creates the record, FillCommon writes what the types share, and FillKind picks the
 * function for the members of the concrete type. Those functions are put together from smaller
 * fillers shared between related types, so a changed number in a shared filler changes several
 * records. The values are constants, so two records of the same type are filled alike.
 */
#include "support/ElementFixtures.h"

#include <json/value.h>

#include "Elements/CreateElementInfo.h"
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
#include "support/GoldenJson.h"

namespace korvex::test {

// The same thirteen types have a case in FillKind. A type added here without a case there would be
// filled with the common members only.
const TElementType kRecordKinds[13] = {EElementWall, EElementSlab, EElementColumn, EElementBeam, EElementRoof,
    EElementShell, EElementDoor, EElementWindow, EElementSkylight, EElementLamp, EElementObject, EElementOpening,
    EElementZone};

namespace {

// The type is a plain int32_t so that callers can also pass a number without a named constant, as
// FillShell does with 7.
TStructureRef Structure(int32_t type, const char* id)
{
    TStructureRef structure;
    structure.structure_type = type;
    structure.id = id;
    return structure;
}

// Goes through Set with gross first and net second; the samples keep net at or below gross, as in
// GrossNet(4.5, 4).
TGrossNet GrossNet(double gross, double net)
{
    TGrossNet pair;
    pair.Set(gross, net);
    return pair;
}

// The two values are handed to Set in the order given, also where the first is the larger one, as
// in Range(5, 4.75).
TRange Range(double a, double b)
{
    TRange range;
    range.Set(a, b);
    return range;
}

// Replaces the whole list with three relations. The last one gives its type as a bare 9 beside the
// two named constants.
void AddRelations(TElementPlacement& placement)
{
    placement.relations = {{TPlacementRelation::EBegin, TStringId("rel-begin")},
        {TPlacementRelation::EIntersection, TStringId("rel-cross")}, {9, TStringId("rel-odd")}};
}

// One layer with only the volume written, one with every member.
void AddLayers(TCompositeQuantities& quantities)
{
    // The first layer is finished before the second is added and not touched afterwards, so it
    // does not matter whether AddLayer moves the earlier entries.
    TLayerQuantity& bare = quantities.AddLayer();
    bare.volume = 1.25;
    bare.component = -1;
    TLayerQuantity& full = quantities.AddLayer();
    full.volume = 3.5;
    full.surface = 12.5;
    full.building_material = "bm-layer";
    full.component = 0;
}

// Fills the header, geometry, solid operations, user data and IFC attributes that sit in the base
// record. It leaves header.type alone, which FillKind reads afterwards.
void FillCommon(TElementInfo& info)
{
    TElementInfoHeader& header = info.header;
    header.group = "group-1";
    header.floor = 2;
    header.layer = 5;
    header.renovation = TElementInfoHeader::EDemolished;
    header.renovation_filter = "filter-3";
    header.team_owner = "alice";
    header.design_option = "option-with-a-longer-name-than-forty-characters-7";

    info.geometry.outside_normal = {0, -1, 0};
    Shape3D shape;
    Poly3D face;
    // The normal agrees with the order of the outline: the first edge (1, 0, 0) crossed with the
    // second (0, 0, 1) gives (0, -1, 0). Reordering the corners would turn it round.
    face.normal = {0, -1, 0};
    face.outline = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    face.material = 4;
    shape.faces.push_back(face);
    shape.edges.push_back({{0, 0, 0}, {1, 0, 0}, 0});
    shape.material = 4;
    info.geometry.shapes.push_back(shape);
    MaterialStruct material;
    // The face and the shape refer to this material by its index 4, so the three numbers have to
    // change together.
    material.index = 4;
    material.name = "Brick";
    material.imageAttributes.surfaceColor = {0.5, 0.25, 0};
    info.geometry.materials.push_back(material);

    // One operator and one target, with different operations and a different flag set on each, so
    // that mixing up the two lists or the two flags would show.
    TSolidInfo op;
    op.element = "operator-1";
    op.operation = TSolidInfo::ESubtractUp;
    op.ignore_holes = true;
    TSolidInfo target;
    target.element = "target-1";
    target.operation = TSolidInfo::EAdd;
    target.operator_attributes = true;
    info.solid_operations.operators = {op};
    info.solid_operations.targets = {target};

    info.user_data.SetFromJson(ParseJson(R"({"properties": {"unique": {"Code": "E-01"}}})"));
    info.ifc.AddAttribute("Name", "Element 1", "IfcLabel");
}

// Covers different value forms: a number, a text, a boolean, flat arrays of numbers and booleans,
// and tables of texts and numbers. G has three rows of two, so swapped rows and columns would be
// visible there, which the 2 by 2 table E cannot show by its size.
void FillParameters(TParametersStorage& parameters)
{
    parameters.FromJson(ParseJson(R"({"A": 1.5, "B": "text", "C": true, "D": [1, 2, 3],
        "E": [["a", "b"], ["c", "d"]], "F": [true, false], "G": [[1, 2], [3, 4], [5, 6]]})"));
}

// Shared by doors, windows, skylights and openings. The owning element is given as the id
// "host-wall".
void FillOpeningMembers(TOpeningAttributes& attributes)
{
    attributes.pen = "7";
    attributes.material = "surface-2";
    attributes.width = 0.9;
    attributes.height = 2.125;
    attributes.object = "Library Part With A Long Name 01";
    attributes.object_type = "{5B1E4C7A-9D2F-4A3B-8C6D-0E1F2A3B4C5D}-{7}";
    attributes.parent = "host-wall";
    attributes.label = "D-1";
    attributes.name = "Opening name";
}

// The fix point and the wall flag come from the caller, because doors, windows and openings are
// meant to differ in them; the other numbers are the same for the three.
void FillDoorPlacement(TDoorPlacement& placement, int32_t fixPoint, bool asWall)
{
    placement.lower = 0.05;
    placement.fix_point = fixPoint;
    placement.location = 1.5;
    placement.direction_x = 1;
    placement.direction_y = -0.5;
    placement.reveal_offset = 0.02;
    placement.direction_z_as_wall = asWall;
}

// Nearly all numbers differ from one another, so a value that lands in the wrong member can be
// recognised by its size.
void FillDoorQuantities(TDoorQuantities& q)
{
    q.surface = GrossNet(1.9, 1.8);
    q.volume = GrossNet(0.6, 0.5);
    q.reveal = {2.0, 0.8};
    q.opposite = {2.1, 0.9};
    q.nominal_reveal = {2.2, 1.0};
    q.nominal_opposite = {2.3, 1.1};
    q.sill_height = {0.0, 0.25, 0.5};
    q.head_height = {2.1, 2.2, 2.3};
}

// Shared by lamps and objects. The document name is set through its setter, whereas the other
// members are assigned directly.
void FillObjectMembers(TObjectAttributes& attributes)
{
    attributes.material = "surface-9";
    attributes.pen = "3";
    attributes.object = "Chair 01";
    attributes.object_type = "{0C1D2E3F-4A5B-6C7D-8E9F-0A1B2C3D4E5F}-{1}";
    attributes.SetDocumentName("Chair 01.gsm");
    attributes.is_placeable = true;
    attributes.is_template = false;
}

void FillWall(TWallInfo& info)
{
    TWallAttributesHolder& a = info.attributes;
    a.contour_pen = "1";
    a.contour_line = "2";
    a.contour_pen_3d = "3";
    a.structure = Structure(TStructureRef::EComposite, "composite-7");
    a.wall_type = TWallAttributes::ETrapezoid;
    a.has_doors = true;

    TWallPlacementHolder& p = info.placement;
    AddRelations(p);
    p.beg_x = 0.5;
    p.end_x = 5;
    p.end_y = 2.5;
    p.height = 3;
    p.offset_from_outside = 0.125;
    p.offset = 0.25;
    p.bottom_offset = -0.5;
    p.top_offset = 0.375;
    p.slant_alpha = 1.5;
    p.slant_beta = 1.25;
    p.thickness = 0.3;
    p.thicknes_end = 0.25;
    p.mirrored = true;

    TWallQuantitiesHolder& q = info.quantities;
    q.volume = GrossNet(4.5, 4);
    q.perimeter = 10.5;
    q.length = Range(5, 4.75);
    q.height = Range(3, 3);
    q.thickness = Range(0.3, 0.25);
    q.interior_surface = GrossNet(15, 14);
    q.exterior_surface = GrossNet(15.5, 14.5);
    q.edge_surface = 1.25;
    AddLayers(q);
}

// Shared by slabs, roofs and shells. A caller that needs another value has to set it after this
// call, as FillRoof does with the perimeter.
void FillHorizontalQuantities(THorizontalStructureQuantitiesHolder& q)
{
    q.volume = GrossNet(2.5, 2.25);
    q.perimeter = 12;
    q.area = 9;
    q.thickness = 0.25;
    q.interior_surface = GrossNet(9, 8.5);
    q.exterior_surface = GrossNet(9.5, 9);
    q.edge_surface = GrossNet(3, 2.75);
    AddLayers(q);
}

// Uses a basic structure, where the wall has a composite and the roof a profile, so the named
// structure types are spread over the records.
void FillSlab(TSlabInfo& info)
{
    TSlabAttributesHolder& a = info.attributes;
    a.contour_pen = "1";
    a.contour_line = "2";
    a.contour_section_pen = "3";
    a.floor_fill_pen = "4";
    a.floor_fill = "fill-6";
    a.structure = Structure(TStructureRef::EBasic, "bm-5");
    AddRelations(info.placement);
    FillHorizontalQuantities(info.quantities);
}

// Adds no relations, unlike the slab and the shell.
void FillRoof(TRoofInfo& info)
{
    info.attributes.roof_type = TRoofAttributes::EPoly;
    info.attributes.pen = "4";
    info.attributes.contour_pen = "6";
    info.attributes.contour_line = "7";
    info.attributes.structure = Structure(TStructureRef::EProfile, "profile-1");
    FillHorizontalQuantities(info.quantities);
    // Overwrites the 12 written by the shared filler, so this line has to stay below that call.
    info.quantities.perimeter = 0;
}

void FillShell(TShellInfo& info)
{
    info.attributes.shell_type = TShellAttributes::ERuled;
    info.attributes.pen = "4";
    info.attributes.line = "5";
    // A structure type given as a bare number, with an id to recognise it by.
    info.attributes.structure = Structure(7, "odd-type");
    AddRelations(info.placement);
    FillHorizontalQuantities(info.quantities);
}

// Three segments with different amounts of data: the first is nearly full, the second has no
// segment id and no ends material, and the third has only a column type, given as the bare number
// 5.
void FillColumn(TColumnInfo& info)
{
    info.attributes.core_pen = "11";
    TColumnSegmentAttributes& basic = info.attributes.AddSegment();
    basic.id = "segment-1";
    basic.structure = Structure(TStructureRef::EBasic, "bm-1");
    basic.column_type = TColumnSegmentAttributes::ECircle;
    basic.ends_material = "surface-2";
    basic.veneer_building_material = "bm-9";
    TColumnSegmentAttributes& composite = info.attributes.AddSegment();
    composite.structure = Structure(TStructureRef::EComposite, "composite-1");
    composite.column_type = TColumnSegmentAttributes::EProfile;
    composite.veneer_building_material = "bm-9";
    TColumnSegmentAttributes& odd = info.attributes.AddSegment();
    odd.column_type = 5;
    AddRelations(info.placement);

    TColumnQuantitiesHolder& q = info.quantities;
    // The totals fit a column 0.3 by 0.3 and 3 high: the area 0.09 times 3 gives the gross core
    // volume 0.27, and the perimeter 1.2 times 3 gives the gross core surface 3.6.
    q.area = 0.09;
    q.perimeter = 1.2;
    q.core_volume = GrossNet(0.27, 0.26);
    q.core_surface = GrossNet(3.6, 3.5);
    q.core_top_surface = GrossNet(0.09, 0.08);
    q.core_bottom_surface = GrossNet(0.09, 0.07);
    q.veneer_volume = GrossNet(0.05, 0.04);
    q.veneer_surface = GrossNet(1, 0.9);
    q.veneer_top_surface = GrossNet(0.01, 0.01);
    q.veneer_bottom_surface = GrossNet(0.01, 0);
    TColumnSegmentQuantity& withVeneer = q.AddSegment();
    // The cast selects the segment part of the column's totals, and the assignment copies it into
    // the segment. It has to come after the totals are written and before the extent is set,
    // because it overwrites the whole segment.
    withVeneer = static_cast<const TColumnSegmentQuantity&>(q);
    withVeneer.extent = Range(0, 3);
    TColumnSegmentQuantity& withoutVeneer = q.AddSegment();
    // This segment gets a veneer surface but no veneer volume, so code that decides by one of the
    // two can be told from code that decides by the other.
    withoutVeneer.core_volume = GrossNet(0.1, 0.1);
    withoutVeneer.veneer_surface = GrossNet(5, 5);
    AddLayers(q);
}

// The segments vary as in FillColumn: one with five side materials, one with a profile, and one
// with only the beam type -1.
void FillBeam(TBeamInfo& info)
{
    TBeamAttributesHolder& a = info.attributes;
    a.pen = "1";
    a.line = "2";
    a.ref_pen = "3";
    a.ref_line = "4";
    TBeamSegmentAttributes& first = a.AddSegment();
    first.id = "beam-segment-1";
    first.structure = Structure(TStructureRef::EBasic, "bm-2");
    first.left_building_material = "bm-l";
    first.right_building_material = "bm-r";
    first.top_building_material = "bm-t";
    first.bottom_building_material = "bm-b";
    first.ends_building_material = "bm-e";
    TBeamSegmentAttributes& second = a.AddSegment();
    second.structure = Structure(TStructureRef::EProfile, "profile-2");
    second.beam_type = TBeamSegmentAttributes::EProfile;
    TBeamSegmentAttributes& odd = a.AddSegment();
    odd.beam_type = -1;
    AddRelations(info.placement);

    TBeamQuantitiesHolder& q = info.quantities;
    q.volume = GrossNet(0.5, 0.45);
    q.length = Range(4, 3.75);
    q.top_surface = 1;
    q.bottom_surface = 1.5;
    q.left_surface = 2;
    q.right_surface = 2.5;
    q.ends_surface = 0.25;
    TBeamSegmentQuantity& segment = q.AddSegment();
    // Copies the beam's totals into the segment as for the column; the top surface is then changed
    // from 1 to 0.5, so that segment and total can be told apart.
    segment = static_cast<const TBeamSegmentQuantity&>(q);
    segment.top_surface = 0.5;
    AddLayers(q);
}

// Serves both doors and windows through their common type; only the fix point and the wall flag
// differ between the two records.
void FillDoor(TDoorWindowInfo& info, int32_t fixPoint, bool asWall)
{
    FillOpeningMembers(info.attributes);
    info.attributes.has_reveal = true;
    FillParameters(info.attributes.parameters);
    FillDoorPlacement(info.placement, fixPoint, asWall);
    FillDoorQuantities(info.quantities);
    AddLayers(info.quantities);
}

// The sizes agree with each other: 1.2 times 1.4 gives the surface 1.68, and the sill at 2.5 plus
// the height 1.4 gives the header at 3.9. No placement member is written here.
void FillSkylight(TSkylightInfo& info)
{
    FillOpeningMembers(info.attributes);
    info.attributes.azimuth_angle = 1.25;
    info.attributes.elevation_angle = 0.5;
    FillParameters(info.attributes.parameters);
    TSkylightQuantitiesHolder& q = info.quantities;
    q.width = 1.2;
    q.height = 1.4;
    q.surface = 1.68;
    q.volume = 0.5;
    q.sill_height = 2.5;
    q.header_height = 3.9;
    AddLayers(q);
}

void FillObjectQuantities(TObjectQuantitiesHolder& q)
{
    q.volume = 0.125;
    q.surface = 2.5;
    AddLayers(q);
}

// Adds a colour and the missing-definition flag to the members shared with objects. Of the
// placement, only the relations are written.
void FillLamp(TLampInfo& info)
{
    FillObjectMembers(info.attributes);
    info.attributes.missing_definition = true;
    info.attributes.red = 1;
    info.attributes.green = 0.5;
    info.attributes.blue = 0.25;
    FillParameters(info.attributes.parameters);
    AddRelations(info.placement);
    FillObjectQuantities(info.quantities);
}

// Writes a full placement, with unequal x and y ratios so that swapping them would show.
void FillObject(TObjectInfo& info)
{
    FillObjectMembers(info.attributes);
    FillParameters(info.attributes.parameters);
    TObjectPlacementHolder& p = info.placement;
    p.position = {1, 2, 0.5};
    p.offset = {0.25, 0, 0};
    p.angle = 1.5;
    p.fixed_angle = true;
    p.reflected = true;
    p.x_ratio = 0.5;
    p.y_ratio = 2;
    AddRelations(p);
    FillObjectQuantities(info.quantities);
}

// Reuses the door's placement and quantities, then adds the members that only openings have.
// Unlike a door, it gets no parameters and no layers here.
void FillOpening(TOpeningInfo& info)
{
    FillOpeningMembers(info.attributes);
    FillDoorPlacement(info.placement, TDoorPlacement::ECenter, true);
    info.placement.vertical = true;
    info.placement.shape_type = TOpeningPlacement::ECircular;
    FillDoorQuantities(info.quantities);
}

// The quantities fit together: the net area 19.5 times the room height 2.75 gives the volume
// 53.625, and the walls' perimeter 17 plus the holes' 1 gives the gross perimeter 18.
void FillZone(TZoneInfo& info)
{
    TZoneAttributesHolder& a = info.attributes;
    a.pen = "2";
    a.name = "Living room";
    a.room_nr = "1.01";
    a.zone_category = "category-3";
    a.room_base_level = 0.25;
    a.room_height = 2.75;
    a.room_top_offset = -0.5;
    a.room_floor_thickness = 0.125;
    a.reduce_percent = 50;
    a.material = "surface-1";
    a.floor_pen = "4";
    a.floor_bg_pen = "5";
    a.floor_fill = "fill-6";
    a.floor_contour_pen = "7";
    a.floor_contour_line = "8";
    a.stamp = "stamp-9";
    a.is_manual = true;

    TZonePlacementHolder& p = info.placement;
    p.pos_x = 3;
    p.pos_y = 4;
    p.refPos_x = 3.5;
    p.refPos_y = 4.5;
    p.related[EElementWall] = {TStringId("wall-1"), TStringId("wall-2")};
    p.related[EElementMesh] = {TStringId("mesh-1")};
    p.related[EElementCurtainWall] = {TStringId("cw-1")};
    // Leaves a key with an empty list, which is not the same as a type missing from the map.
    p.related[EElementDoor] = {};
    // The beam appears only in these parts, while "wall-1" is also listed among the related walls
    // above.
    p.beam_parts = {{TStringId("beam-1"), 0.25, 0.75}};
    p.wall_parts = {{TStringId("wall-1"), 3, 0, 1}};
    // A niche pairs a number with a JSON list of outlines, here a single outline of three points.
    p.niches = {{2.5, ParseJson(R"([[{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 0.5}]])")}};

    TZoneQuantitiesHolder& q = info.quantities;
    q.gross_area = 20;
    q.gross_perimeter = 18;
    q.holes_perimeter = 1;
    q.walls_perimeter = 17;
    q.total_corners = 6;
    q.concave_corners = 1;
    q.walls_surface = 45;
    q.doors_width = 0.9;
    q.doors_surface = 1.9;
    q.windows_width = 2.4;
    q.windows_surface = 3.6;
    q.net_area = 19.5;
    q.net_perimeter = 17.5;
    q.volume = 53.625;
    q.calculated_area = 19.25;
}

// Chooses by header.type and casts without a check, so the type in the header must match the
// object's real class; a mismatch would be undefined behaviour. Other types fall through to
// default and keep only the common members.
void FillKind(TElementInfo& info)
{
    switch (info.header.type) {
    case EElementWall: FillWall(static_cast<TWallInfo&>(info)); break;
    case EElementSlab: FillSlab(static_cast<TSlabInfo&>(info)); break;
    case EElementColumn: FillColumn(static_cast<TColumnInfo&>(info)); break;
    case EElementBeam: FillBeam(static_cast<TBeamInfo&>(info)); break;
    case EElementRoof: FillRoof(static_cast<TRoofInfo&>(info)); break;
    case EElementShell: FillShell(static_cast<TShellInfo&>(info)); break;
    case EElementDoor: FillDoor(static_cast<TDoorInfo&>(info), TDoorPlacement::EEnd, true); break;
    // Windows share the door filler but get the bare fix point 7 and a false wall flag, where
    // doors get EEnd and true.
    case EElementWindow: FillDoor(static_cast<TWindowInfo&>(info), 7, false); break;
    case EElementSkylight: FillSkylight(static_cast<TSkylightInfo&>(info)); break;
    case EElementLamp: FillLamp(static_cast<TLampInfo&>(info)); break;
    case EElementObject: FillObject(static_cast<TObjectInfo&>(info)); break;
    case EElementOpening: FillOpening(static_cast<TOpeningInfo&>(info)); break;
    case EElementZone: FillZone(static_cast<TZoneInfo&>(info)); break;
    default: break;
    }
}

} // namespace

// The caller owns the returned record. The type has to be one that CreateElementInfo can build,
// because the result is dereferenced straight away. The id is the same for each record, so records
// of different types cannot be told apart by it.
std::unique_ptr<TElementInfo> FilledRecord(TElementType type)
{
    std::unique_ptr<TElementInfo> info =
        CreateElementInfo(type, TStringId("{8A1F0C3E-2B4D-4E5F-9A6B-7C8D9E0F1A2B}"), 0.01);
    FillCommon(*info);
    FillKind(*info);
    return info;
}

} // namespace korvex::test
