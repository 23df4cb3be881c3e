/*
 * Builds the record of a column, carries its attributes to and from JSON and writes its
 * quantities. Core and veneer values go through the same helpers for the whole column and for each
 * segment. As the constructor sets them, the links lead to the segment lists and base parts inside
 * the record itself.
 */
#include "Elements/TColumnInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

using namespace ElementJson;

namespace {

Json::Value SegmentJson(const TColumnSegmentAttributes& segment)
{
    Json::Value out(Json::objectValue);
    WriteIdWhenSet(out, "id", segment.id);
    WriteStructure(segment.structure, out);
    out["column_type"] = kExtrusionTypes.Text(segment.column_type, "invalid extrusion type");
    // Written directly instead of through WriteIdWhenSet, so a basic core shows the member even
    // when the id is empty.
    if (segment.structure.structure_type == TStructureRef::EBasic)
        out["veneer_building_material"] = segment.veneer_building_material;
    WriteIdWhenSet(out, "ends_material", segment.ends_material);
    return out;
}

void ReadSegment(const Json::Value& in, TColumnSegmentAttributes& segment)
{
    ReadStringId(in, "id", segment.id);
    // Has to come before the veneer is read, because the test below depends on the structure type
    // that this call reads.
    ReadStructure(in, segment.structure);
    if (segment.structure.structure_type == TStructureRef::EBasic)
        ReadStringId(in, "veneer_building_material", segment.veneer_building_material);
    ReadEnum(in, "column_type", kExtrusionTypes, TColumnSegmentAttributes::ERectangle, segment.column_type);
    ReadStringId(in, "ends_material", segment.ends_material);
}

// Gives core and veneer the same four members, each holding a gross and net pair.
Json::Value PartJson(const TGrossNet& volume, const TGrossNet& surface, const TGrossNet& top, const TGrossNet& bottom)
{
    Json::Value out(Json::objectValue);
    out["volume"] = ElementJson::ToJson(volume);
    out["surface"] = ElementJson::ToJson(surface);
    out["top_surface"] = ElementJson::ToJson(top);
    out["bottom_surface"] = ElementJson::ToJson(bottom);
    return out;
}

// "core", and "veneer" when the veneer has a gross volume.
void WriteCoreAndVeneer(const TColumnSegmentQuantity& q, Json::Value& out)
{
    out["core"] = PartJson(q.core_volume, q.core_surface, q.core_top_surface, q.core_bottom_surface);
    // The gross volume alone decides: with 0 there, the veneer is left out even if its surfaces
    // hold values.
    if (q.veneer_volume.gross > 0.0)
        out["veneer"] = PartJson(q.veneer_volume, q.veneer_surface, q.veneer_top_surface, q.veneer_bottom_surface);
}

} // namespace

void TColumnAttributesHolder::ToJson(Json::Value& out) const
{
    out["core_pen"] = core_pen;
    out["veneer_line_pen"] = veneer_line_pen;
    // Set to an empty array first, so the member is there without segments and earlier content is
    // replaced.
    Json::Value& written = out["segments"] = Json::Value(Json::arrayValue);
    for (const TColumnSegmentAttributes& segment : segments)
        written.append(SegmentJson(segment));
}

void TColumnAttributesHolder::FromJson(const Json::Value& in)
{
    ReadStringId(in, "core_pen", core_pen);
    ReadStringId(in, "veneer_line_pen", veneer_line_pen);
    if (!in.isMember("segments"))
        return;
    // Each new segment is filled before the next one is added, so the reference from AddSegment is
    // still valid while it is used.
    for (const Json::Value& element : in["segments"])
        ReadSegment(element, AddSegment());
}

TColumnSegmentAttributes& TColumnAttributesHolder::AddSegment()
{
    return segments.emplace_back();
}

void TColumnQuantitiesHolder::ToJson(Json::Value& out) const
{
    // Area and perimeter are written for the whole column only; WriteCoreAndVeneer does not touch
    // them.
    out["area"] = area;
    out["perimeter"] = perimeter;
    Json::Value& written = out["segments"] = Json::Value(Json::arrayValue);
    for (const TColumnSegmentQuantity& segment : segments)
        WriteCoreAndVeneer(segment, written.append(Json::Value(Json::objectValue)));
    // The column's own "core" and "veneer" go straight into out, beside "segments", while each
    // segment has its pair inside its array element.
    WriteCoreAndVeneer(*this, out);
    // Named with its class to reach the base version, which adds the layers; an unqualified call
    // would recurse into this method.
    TCompositeQuantities::ToJson(out);
}

TColumnSegmentQuantity& TColumnQuantitiesHolder::AddSegment()
{
    return segments.emplace_back();
}

// The holders are members of the base class and already exist when this body runs, so their
// addresses can be taken. They stay valid only as long as the record is not moved or destroyed.
TColumnInfo::TColumnInfo(const TStringId& id) : TElementInfoOf(id, EElementColumn)
{
    attributes.segments_link = &attributes.segments;
    placement.placement_link = &placement;
    quantities.segments_link = &quantities.segments;
    quantities.layers_link = &quantities;
}
