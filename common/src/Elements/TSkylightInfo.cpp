/*
 * Converts a skylight's opening members, angles and quantities to JSON, reads the attributes back,
 * and links the record's parts.
 */
#include "Elements/TSkylightInfo.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

void TSkylightAttributesHolder::ToJson(Json::Value& out) const
{
    WriteOpeningMembers(out);
    out["azimuth_angle"] = azimuth_angle;
    out["elevation_angle"] = elevation_angle;
}

void TSkylightAttributesHolder::FromJson(const Json::Value& in)
{
    ReadOpeningMembers(in);
    ElementJson::ReadDouble(in, "azimuth_angle", azimuth_angle);
    ElementJson::ReadDouble(in, "elevation_angle", elevation_angle);
}

void TSkylightQuantitiesHolder::ToJson(Json::Value& out) const
{
    out["width"] = width;
    out["height"] = height;
    out["surface"] = surface;
    out["volume"] = volume;
    out["sill_height"] = sill_height;
    out["header_height"] = header_height;
    // This override replaces the base version, so the base's members are written only through this
    // call.
    TCompositeQuantities::ToJson(out);
}

TSkylightInfo::TSkylightInfo(const TStringId& id) : TElementInfoOf(id, EElementSkylight)
{
    // The parameters are a member of the holder, not a base, so the link takes that member's
    // address.
    attributes.parameters_link = &attributes.parameters;
    quantities.layers_link = &quantities;
}
