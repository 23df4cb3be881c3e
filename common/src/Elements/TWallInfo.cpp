/*
 * Converts a wall's attributes, placement and quantities to JSON and reads the attributes and
 * placement back. Members that would add nothing, such as an unset flag or an end thickness equal
 * to the thickness, are left out when writing, and the placement reader restores that thickness.
 * The record's constructor links the placement and quantities holders to their own base parts.
 */
#include "Elements/TWallInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"
#include "Formats/JsonUtils.h"

using namespace ElementJson;

namespace {

// Ordered by WallType, so ETrapezoid (2) pairs with "trapezoid".
const char* const kWallTypeTexts[] = {"normal", "poly", "trapezoid"};
constexpr EnumTexts kWallTypes{kWallTypeTexts, 3};

// A corner of the reference line: both coordinates default to 0.
void ReadCorner(const Json::Value& refLine, const char* name, double& x, double& y)
{
    // An absent corner leaves both coordinates as they were, while a present one sets both: {"x":
    // 2} gives x = 2 and y = 0.
    if (!refLine.isMember(name))
        return;
    const Json::Value& corner = refLine[name];
    x = JsonUtils::GetMemberDoubleValue(corner, "x", 0.0);
    y = JsonUtils::GetMemberDoubleValue(corner, "y", 0.0);
}

} // namespace

void TWallAttributesHolder::ToJson(Json::Value& out) const
{
    WriteIdWhenSet(out, "contour_pen", contour_pen);
    WriteIdWhenSet(out, "contour_line", contour_line);
    WriteIdWhenSet(out, "contour_pen_3d", contour_pen_3d);
    WriteIdWhenSet(out, "below_view_line", below_view_line);
    WriteStructure(structure, out);
    out["wall_type"] = kWallTypes.Text(wall_type, "invalid wall type");
    // The flags have three states. Leaving out an unset one keeps it distinct from a written
    // false.
    if (has_doors.IsSet())
        out["has_doors"] = static_cast<bool>(has_doors);
    if (has_windows.IsSet())
        out["has_windows"] = static_cast<bool>(has_windows);
}

void TWallAttributesHolder::FromJson(const Json::Value& in)
{
    ReadStringId(in, "contour_pen", contour_pen);
    ReadStringId(in, "contour_line", contour_line);
    ReadStringId(in, "contour_pen_3d", contour_pen_3d);
    ReadStringId(in, "below_view_line", below_view_line);
    ReadEnum(in, "wall_type", kWallTypes, ENormal, wall_type);
    ReadStructure(in, structure);
}

void TWallPlacementHolder::ToJson(Json::Value& out) const
{
    TElementPlacement::ToJson(out);
    // The subscript creates the member inside out, so both corners are written in place through
    // the reference.
    Json::Value& refLine = out["ref_line"];
    refLine["beg"] = PlanPoint(beg_x, beg_y);
    refLine["end"] = PlanPoint(end_x, end_y);
    out["height"] = height;
    out["offset_from_outside"] = offset_from_outside;
    out["offset"] = offset;
    out["bottom_offset"] = bottom_offset;
    out["top_offset"] = top_offset;
    // The second slant is written only beside a nonzero first one: 0.1 and 0 write "slant_alpha"
    // alone, 0.1 and 0.2 write both.
    if (slant_alpha != 0.0) {
        out["slant_alpha"] = slant_alpha;
        if (slant_beta != 0.0)
            out["slant_beta"] = slant_beta;
    }
    out["thickness"] = thickness;
    // With 0.3 at both ends only "thickness" is written, and FromJson copies it to the end; 0.3
    // and 0.2 write both members.
    if (thicknes_end != thickness)
        out["thicknes_end"] = thicknes_end;
    out["mirrored"] = mirrored;
}

void TWallPlacementHolder::FromJson(const Json::Value& in)
{
    if (in.isMember("ref_line")) {
        ReadCorner(in["ref_line"], "beg", beg_x, beg_y);
        ReadCorner(in["ref_line"], "end", end_x, end_y);
    }
    ReadDouble(in, "height", height);
    ReadDouble(in, "offset", offset);
    ReadDouble(in, "bottom_offset", bottom_offset);
    ReadDouble(in, "top_offset", top_offset);
    ReadDouble(in, "slant_alpha", slant_alpha);
    ReadDouble(in, "slant_beta", slant_beta);
    ReadDouble(in, "thickness", thickness);
    // The JSON form leaves the end thickness out when it equals the thickness, so a
    // thickness given alone describes a wall of one thickness, not a tapered one.
    if (in.isMember("thicknes_end") || !in.isMember("thickness"))
        ReadDouble(in, "thicknes_end", thicknes_end);
    else
        thicknes_end = thickness;
    ReadBool(in, "mirrored", mirrored);
}

void TWallQuantitiesHolder::ToJson(Json::Value& out) const
{
    // The qualification is required: inside this method a plain ToJson finds the member function
    // and hides the helper in the namespace.
    out["volume"] = ElementJson::ToJson(volume);
    // Perimeter and area appear only above 0, unlike "edge_surface", which is written even when it
    // is 0.
    if (perimeter > 0.0)
        out["perimeter"] = perimeter;
    if (area > 0.0)
        out["area"] = area;
    out["length"] = ElementJson::ToJson(length);
    out["height"] = ElementJson::ToJson(height);
    out["thickness"] = ElementJson::ToJson(thickness);
    out["interior_surface"] = ElementJson::ToJson(interior_surface);
    out["exterior_surface"] = ElementJson::ToJson(exterior_surface);
    out["edge_surface"] = edge_surface;
    TCompositeQuantities::ToJson(out);
}

TWallInfo::TWallInfo(const TStringId& id) : TElementInfoOf(id, EElementWall)
{
    placement.placement_link = &placement;
    quantities.layers_link = &quantities;
}
