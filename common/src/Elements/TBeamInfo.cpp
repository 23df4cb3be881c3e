/*
 * Builds the record of a beam, carries its attributes to and from JSON and writes its quantities.
 * Each holder handles the beam's own members first and then its segments one by one through the
 * local helpers. The constructor points the links of the plain structures at the lists and base
 * parts held in the same record.
 */
#include "Elements/TBeamInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

using namespace ElementJson;

namespace {

// Paired by index with the materials arrays in SegmentJson and ReadSegment: left, right, top,
// bottom, ends. A change of order or number has to be made in all three places and in the loops'
// bound of 5.
const char* const kMaterialMembers[] = {"left_building_material", "right_building_material", "top_building_material",
    "bottom_building_material", "ends_building_material"};

Json::Value SegmentJson(const TBeamSegmentAttributes& segment)
{
    Json::Value out(Json::objectValue);
    WriteIdWhenSet(out, "id", segment.id);
    WriteStructure(segment.structure, out);
    out["beam_type"] = kExtrusionTypes.Text(segment.beam_type, "invalid extrusion type");
    const TStringId* materials[] = {&segment.left_building_material, &segment.right_building_material,
        &segment.top_building_material, &segment.bottom_building_material, &segment.ends_building_material};
    for (int i = 0; i < 5; ++i)
        WriteIdWhenSet(out, kMaterialMembers[i], *materials[i]);
    return out;
}

void ReadSegment(const Json::Value& in, TBeamSegmentAttributes& segment)
{
    ReadStringId(in, "id", segment.id);
    ReadStructure(in, segment.structure);
    ReadEnum(in, "beam_type", kExtrusionTypes, TBeamSegmentAttributes::ERectangle, segment.beam_type);
    // Pointers to the segment's own fields, so that the loop fills them directly.
    TStringId* materials[] = {&segment.left_building_material, &segment.right_building_material,
        &segment.top_building_material, &segment.bottom_building_material, &segment.ends_building_material};
    for (int i = 0; i < 5; ++i)
        ReadStringId(in, kMaterialMembers[i], *materials[i]);
}

// Serves a single segment and the whole beam alike, since TBeamQuantities derives from the
// segment's structure.
void WriteSegmentQuantity(const TBeamSegmentQuantity& segment, Json::Value& out)
{
    out["volume"] = ElementJson::ToJson(segment.volume);
    out["length"] = ElementJson::ToJson(segment.length);
    Json::Value& surface = out["surface"];
    surface["top"] = segment.top_surface;
    surface["bottom"] = segment.bottom_surface;
    surface["left"] = segment.left_surface;
    surface["right"] = segment.right_surface;
    surface["ends"] = segment.ends_surface;
    // The net surface is not stored but summed here: top 2, bottom 2, ends 1, left 3 and right 3
    // give 11.
    surface["net"] = segment.top_surface + segment.bottom_surface + segment.ends_surface + segment.left_surface +
        segment.right_surface;
}

} // namespace

void TBeamAttributesHolder::ToJson(Json::Value& out) const
{
    WriteIdWhenSet(out, "pen", pen);
    WriteIdWhenSet(out, "line", line);
    WriteIdWhenSet(out, "ref_pen", ref_pen);
    WriteIdWhenSet(out, "ref_line", ref_line);
    // Assigning an empty array makes the member exist without segments and drops any "segments"
    // that out held before.
    Json::Value& written = out["segments"] = Json::Value(Json::arrayValue);
    for (const TBeamSegmentAttributes& segment : segments)
        written.append(SegmentJson(segment));
}

void TBeamAttributesHolder::FromJson(const Json::Value& in)
{
    ReadStringId(in, "pen", pen);
    ReadStringId(in, "line", line);
    ReadStringId(in, "ref_pen", ref_pen);
    ReadStringId(in, "ref_line", ref_line);
    if (!in.isMember("segments"))
        return;
    for (const Json::Value& element : in["segments"])
        ReadSegment(element, AddSegment());
}

// The reference holds only until the next segment is added, because a growing vector may move its
// elements.
TBeamSegmentAttributes& TBeamAttributesHolder::AddSegment()
{
    return segments.emplace_back();
}

void TBeamQuantitiesHolder::ToJson(Json::Value& out) const
{
    WriteSegmentQuantity(*this, out);
    Json::Value& written = out["segments"] = Json::Value(Json::arrayValue);
    // append returns the new element inside the array, so the segment is written in place.
    for (const TBeamSegmentQuantity& segment : segments)
        WriteSegmentQuantity(segment, written.append(Json::Value(Json::objectValue)));
    // The class name is needed here: a plain ToJson(out) would call this override again without
    // end.
    TCompositeQuantities::ToJson(out);
}

TBeamSegmentQuantity& TBeamQuantitiesHolder::AddSegment()
{
    return segments.emplace_back();
}

// The links point into this very record, so they are valid only while it exists at the same place.
TBeamInfo::TBeamInfo(const TStringId& id) : TElementInfoOf(id, EElementBeam)
{
    attributes.segments_link = &attributes.segments;
    placement.placement_link = &placement;
    quantities.segments_link = &quantities.segments;
    quantities.layers_link = &quantities;
}
