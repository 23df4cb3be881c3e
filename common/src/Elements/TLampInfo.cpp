/*
 * Builds lamp records and converts their attributes to and from JSON, adding the light colour
 * between the shared object members and the parameters.
 */
#include "Elements/TLampInfo.h"

#include <json/value.h>

#include "Formats/JsonUtils.h"

void TLampAttributesHolder::ToJson(Json::Value& out) const
{
    WriteObjectMembers(out);
    Json::Value& colour = out["light_colour"];
    colour["red"] = red;
    colour["green"] = green;
    colour["blue"] = blue;
    parameters.WriteParMember(out);
}

void TLampAttributesHolder::FromJson(const Json::Value& in)
{
    ReadObjectMembers(in);
    if (in.isMember("light_colour")) {
        const Json::Value& colour = in["light_colour"];
        // The fallback is 0, not the current component: a colour holding only "red" also resets
        // green and blue.
        red = JsonUtils::GetMemberDoubleValue(colour, "red", 0.0);
        green = JsonUtils::GetMemberDoubleValue(colour, "green", 0.0);
        blue = JsonUtils::GetMemberDoubleValue(colour, "blue", 0.0);
    }
    parameters.ReadParMember(in);
}

TLampInfo::TLampInfo(const TStringId& id) : TElementInfoOf(id, EElementLamp)
{
    // Each link points at a part of this same record, so it stays valid only while the record
    // stays in place.
    attributes.parameters_link = &attributes.parameters;
    placement.placement_link = &placement;
    quantities.layers_link = &quantities;
}
