/*
 * Writes a zone's attributes, placement and quantities to JSON, and reads back the attributes and
 * the two plan points. The ids and numbers go through tables that pair a member name with a
 * pointer to the field, so ToJson and FromJson share the same names. Placement lists become
 * members only when they have entries, while the quantities are grouped into nested objects such
 * as "area".
 */
#include "Elements/TZoneInfo.h"

#include "Elements/ElementJson.h"
#include "UserData/KorvexUserData.h"

using namespace ElementJson;

namespace {

// One row serves both directions, so an id added to a table is written and read without further
// code.
struct ZoneId {
    const char* name;
    TStringId TZoneAttributes::*id;
};

// The ids of a zone's attributes in writing order, without the long "name".
const ZoneId kLeadingIds[] = {{"room_nr", &TZoneAttributes::room_nr}, {"zone_category", &TZoneAttributes::zone_category}};
const ZoneId kTrailingIds[] = {{"material", &TZoneAttributes::material}, {"floor_pen", &TZoneAttributes::floor_pen},
    {"floor_bg_pen", &TZoneAttributes::floor_bg_pen}, {"floor_fill", &TZoneAttributes::floor_fill},
    {"floor_contour_pen", &TZoneAttributes::floor_contour_pen},
    {"floor_contour_line", &TZoneAttributes::floor_contour_line}, {"stamp", &TZoneAttributes::stamp}};

struct ZoneNumber {
    const char* name;
    double TZoneAttributes::*value;
};

const ZoneNumber kNumbers[] = {{"room_base_level", &TZoneAttributes::room_base_level},
    {"room_height", &TZoneAttributes::room_height}, {"room_top_offset", &TZoneAttributes::room_top_offset},
    {"room_floor_thickness", &TZoneAttributes::room_floor_thickness},
    {"reduce_percent", &TZoneAttributes::reduce_percent}};

Json::Value Pair(const char* firstName, double first, const char* secondName, double second)
{
    Json::Value out(Json::objectValue);
    out[firstName] = first;
    out[secondName] = second;
    return out;
}

} // namespace

void TZoneAttributesHolder::ToJson(Json::Value& out) const
{
    out["pen"] = pen;
    out["is_manual"] = is_manual;
    out["name"] = name;
    // The dot binds tighter than ->*, so this->*id.id means this->*(id.id): the field of this zone
    // that the row selects.
    for (const ZoneId& id : kLeadingIds)
        out[id.name] = this->*id.id;
    for (const ZoneNumber& number : kNumbers)
        out[number.name] = this->*number.value;
    for (const ZoneId& id : kTrailingIds)
        out[id.name] = this->*id.id;
}

void TZoneAttributesHolder::FromJson(const Json::Value& in)
{
    // Reads the members that ToJson writes, except "is_manual", which keeps its value.
    ReadStringId(in, "pen", pen);
    ReadLongStringId(in, "name", name);
    for (const ZoneId& id : kLeadingIds)
        ReadStringId(in, id.name, this->*id.id);
    for (const ZoneNumber& number : kNumbers)
        ReadDouble(in, number.name, this->*number.value);
    for (const ZoneId& id : kTrailingIds)
        ReadStringId(in, id.name, this->*id.id);
}

void TZonePlacementHolder::ToJson(Json::Value& out) const
{
    out["pos"] = PlanPoint(pos_x, pos_y);
    out["refPos"] = PlanPoint(refPos_x, refPos_y);
    for (const auto& [type, ids] : related) {
        // Checked before the subscript below, which would otherwise leave a null member for a type
        // without ids.
        if (ids.empty())
            continue;
        Json::Value& written = out[KorvexUserData::ToJsonName(ElementTypeToString(type), true)];
        for (const TStringId& id : ids)
            written.append(id);
    }
    // As append creates the array, "beam_parts", and likewise "wall_parts" and "niches", is absent
    // when its list is empty.
    for (const TZoneBeamPart& part : beam_parts) {
        Json::Value written(Json::objectValue);
        written["guid"] = part.guid;
        written["a"] = part.a;
        written["b"] = part.b;
        out["beam_parts"].append(std::move(written));
    }
    for (const TZoneWallPart& part : wall_parts) {
        Json::Value written(Json::objectValue);
        written["guid"] = part.guid;
        written["edge"] = part.edge;
        written["a"] = part.a;
        written["b"] = part.b;
        out["wall_parts"].append(std::move(written));
    }
    for (const TZoneNiche& niche : niches) {
        Json::Value written(Json::objectValue);
        written["height"] = niche.height;
        written["polygons"] = niche.polygons;
        out["niches"].append(std::move(written));
    }
}

void TZonePlacementHolder::FromJson(const Json::Value& in)
{
    // On a const value the subscript yields a null value for an absent "pos" and adds nothing.
    // Only the two points are read; relations, parts and niches stay as they are.
    ReadDouble(in["pos"], "x", pos_x);
    ReadDouble(in["pos"], "y", pos_y);
    ReadDouble(in["refPos"], "x", refPos_x);
    ReadDouble(in["refPos"], "y", refPos_y);
}

void TZoneQuantitiesHolder::ToJson(Json::Value& out) const
{
    // The assignment returns the stored member, so the reference points into out and "calculated"
    // lands beside "gross" and "net". The perimeter below is extended the same way.
    Json::Value& area = out["area"] = Pair("gross", gross_area, "net", net_area);
    area["calculated"] = calculated_area;
    Json::Value& perimeter = out["perimeter"] = Pair("gross", gross_perimeter, "holes", holes_perimeter);
    perimeter["walls"] = walls_perimeter;
    perimeter["net"] = net_perimeter;
    Json::Value& corners = out["corners"];
    corners["total"] = total_corners;
    corners["concave"] = concave_corners;
    out["doors"] = Pair("width", doors_width, "surface", doors_surface);
    // The nested subscript turns the new "walls" member into an object.
    out["walls"]["surface"] = walls_surface;
    out["windows"] = Pair("width", windows_width, "surface", windows_surface);
    out["volume"] = volume;
}
