/*
 * Carries the attributes and placement of doors and windows to and from JSON and writes their
 * quantities. Fix point and z direction travel as texts, while the structures hold a number and a
 * flag. Doors and windows share all of this and differ only in the element type handed to the
 * constructor.
 */
#include "Elements/TDoorInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

using namespace ElementJson;

namespace {

// The positions match the FixPoint values: begin 0, center 1, end 2.
const char* const kFixPointTexts[] = {"begin", "center", "end"};
constexpr EnumTexts kFixPoints{kFixPointTexts, 3};

constexpr const char* kDirectionZAsWall = "as wall";
constexpr const char* kDirectionZVertical = "vertical";

} // namespace

void TDoorPlacement::WriteDoorMembers(Json::Value& out) const
{
    out["lower"] = lower;
    // "unkwnown" is the spelling that the web interface knows.
    out["fix_point"] = kFixPoints.Text(fix_point, "unkwnown");
    out["location"] = location;
    out["direction"] = PlanPoint(direction_x, direction_y);
    out["direction_z"] = direction_z_as_wall ? kDirectionZAsWall : kDirectionZVertical;
    out["reveal_offset"] = reveal_offset;
}

void TDoorPlacement::ReadDoorMembers(const Json::Value& in)
{
    ReadDouble(in, "lower", lower);
    ReadDouble(in, "reveal_offset", reveal_offset);
    ReadDouble(in, "location", location);
    if (in.isMember("direction")) {
        ReadDouble(in["direction"], "x", direction_x);
        ReadDouble(in["direction"], "y", direction_y);
    }
    if (in.isMember("direction_z")) {
        const std::string text = in["direction_z"].asString();
        // Both texts are checked first; the comparison alone would treat an unknown text as
        // "vertical" and clear the flag.
        if (text == kDirectionZAsWall || text == kDirectionZVertical)
            direction_z_as_wall = text == kDirectionZAsWall;
    }
    // Read into a local that starts at begin, so the old fix point never survives: a placement at
    // the end, read from JSON without "fix_point", changes to begin.
    int32_t read = EBegin;
    ReadEnum(in, "fix_point", kFixPoints, EBegin, read);
    fix_point = read;
}

void TDoorAttributesHolder::ToJson(Json::Value& out) const
{
    WriteOpeningMembers(out);
    out["has_reveal"] = has_reveal;
    parameters.WriteParMember(out);
}

void TDoorAttributesHolder::FromJson(const Json::Value& in)
{
    ReadOpeningMembers(in);
    ReadBool(in, "has_reveal", has_reveal);
    parameters.ReadParMember(in);
}

void TDoorQuantitiesHolder::ToJson(Json::Value& out) const
{
    out["surface"] = ElementJson::ToJson(surface);
    out["volume"] = ElementJson::ToJson(volume);
    out["reveal"] = ElementJson::ToJson(reveal);
    out["opposite"] = ElementJson::ToJson(opposite);
    out["nominal_reveal"] = ElementJson::ToJson(nominal_reveal);
    out["nominal_opposite"] = ElementJson::ToJson(nominal_opposite);
    out["sill_height"] = ElementJson::ToJson(sill_height);
    out["head_height"] = ElementJson::ToJson(head_height);
    // Adds the layers through the base version; the class name keeps the call from coming back to
    // this override.
    TCompositeQuantities::ToJson(out);
}

// Ties the links to the parameters and layers within this record, so they hold only while it stays
// in place.
TDoorWindowInfo::TDoorWindowInfo(const TStringId& id, TElementType type) : TElementInfoOf(id, type)
{
    attributes.parameters_link = &attributes.parameters;
    quantities.layers_link = &quantities;
}
