/*
 * Converts a slab's six ids and its structure to and from JSON by walking a table of names beside
 * an array of field pointers, and links the new record's parts.
 */
#include "Elements/TSlabInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

using namespace ElementJson;

namespace {

// Paired by index with the ids arrays in ToJson and FromJson: index 3 is "floor_fill_pen" in all
// three. A new id needs the same position in each array and a higher limit in both loops.
const char* const kIdMembers[] = {
    "contour_pen", "contour_line", "contour_section_pen", "floor_fill_pen", "floor_fill_bg_pen", "floor_fill"};

} // namespace

void TSlabAttributesHolder::ToJson(Json::Value& out) const
{
    const TStringId* ids[] = {&contour_pen, &contour_line, &contour_section_pen, &floor_fill_pen, &floor_fill_bg_pen, &floor_fill};
    for (int i = 0; i < 6; ++i)
        WriteIdWhenSet(out, kIdMembers[i], *ids[i]);
    WriteStructure(structure, out);
}

void TSlabAttributesHolder::FromJson(const Json::Value& in)
{
    TStringId* ids[] = {&contour_pen, &contour_line, &contour_section_pen, &floor_fill_pen, &floor_fill_bg_pen, &floor_fill};
    for (int i = 0; i < 6; ++i)
        ReadStringId(in, kIdMembers[i], *ids[i]);
    ReadStructure(in, structure);
}

TSlabInfo::TSlabInfo(const TStringId& id) : TElementInfoOf(id, EElementSlab)
{
    placement.placement_link = &placement;
    quantities.layers_link = &quantities;
}
