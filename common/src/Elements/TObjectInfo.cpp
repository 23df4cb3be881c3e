/*
 * Builds library object records and converts their three parts to and from JSON. The attribute
 * code sits in the plain TObjectAttributes, so that other holders can reuse it and add their own
 * members around it. Reading changes only part of what is written: relations, quantities and two
 * of the three states have no reading code here.
 */
#include "Elements/TObjectInfo.h"

#include <cstring>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Elements/ElementJson.h"
#include "Formats/JsonUtils.h"

using namespace ElementJson;

namespace {

// Leaves an unset state out altogether, so that a reader can tell it from one set to false.
void WriteStateWhenSet(Json::Value& out, const char* name, const TBool3& state)
{
    if (state.IsSet())
        out[name] = static_cast<bool>(state);
}

} // namespace

void TObjectAttributes::SetDocumentName(const std::string& text)
{
    // The terminating NUL needs a byte of its own: 255 bytes still fit, 256 are refused.
    if (text.size() >= kDocumentNameSize)
        throw KXException("Too long document name");
    std::memcpy(document_name, text.data(), text.size());
    document_name[text.size()] = '\0';
}

void TObjectAttributes::WriteObjectMembers(Json::Value& out) const
{
    WriteIdWhenSet(out, "material", material);
    WriteIdWhenSet(out, "pen", pen);
    WriteIdWhenSet(out, "line", line);
    WriteIdWhenSet(out, "object", object);
    WriteIdWhenSet(out, "object_type", object_type);
    // The bounded length keeps the read inside the array even if the buffer was filled directly
    // and has no NUL.
    out["document_name"] = Json::Value(document_name, document_name + strnlen(document_name, kDocumentNameSize));
    WriteStateWhenSet(out, "is_placeable", is_placeable);
    WriteStateWhenSet(out, "is_template", is_template);
    WriteStateWhenSet(out, "missing_definition", missing_definition);
}

void TObjectAttributes::ReadObjectMembers(const Json::Value& in)
{
    // The name is taken first, so that an over-long one is refused before any
    // member of the object has changed.
    const bool hasDocumentName = in.isMember("document_name");
    const std::string documentName = hasDocumentName ? in["document_name"].asString() : std::string();
    if (documentName.size() >= kDocumentNameSize)
        throw KXException("Too long document name");
    ReadStringId(in, "material", material);
    ReadStringId(in, "pen", pen);
    ReadStringId(in, "line", line);
    ReadLongStringId(in, "object", object);
    ReadLongStringId(in, "object_type", object_type);
    if (hasDocumentName)
        SetDocumentName(documentName);
    // The current state is the fallback, so an unset state without a member in the input becomes
    // false and is written from then on. "is_template" and "missing_definition" are not read.
    is_placeable = JsonUtils::GetMemberBoolValue(in, "is_placeable", static_cast<bool>(is_placeable));
}

void TObjectAttributesHolder::ToJson(Json::Value& out) const
{
    WriteObjectMembers(out);
    parameters.WriteParMember(out);
}

void TObjectAttributesHolder::FromJson(const Json::Value& in)
{
    // The object members come first: an over-long document name throws here, before any parameter
    // has been added.
    ReadObjectMembers(in);
    parameters.ReadParMember(in);
}

void TObjectPlacementHolder::ToJson(Json::Value& out) const
{
    position.ToJson(out["position"]);
    offset.ToJson(out["offset"]);
    out["angle"] = angle;
    out["fixed_angle"] = fixed_angle;
    out["reflected"] = reflected;
    out["x_ratio"] = x_ratio;
    out["y_ratio"] = y_ratio;
    // The call is qualified because this override hides the base version, which adds the
    // relations.
    TElementPlacement::ToJson(out);
}

void TObjectPlacementHolder::FromJson(const Json::Value& in)
{
    // The test matters because the const lookup of a missing member yields a null value, which
    // would otherwise be handed to the point.
    if (in.isMember("position"))
        position.FromJson(in["position"]);
    if (in.isMember("offset"))
        offset.FromJson(in["offset"]);
    ReadDouble(in, "angle", angle);
    ReadBool(in, "fixed_angle", fixed_angle);
    ReadBool(in, "reflected", reflected);
    ReadDouble(in, "x_ratio", x_ratio);
    ReadDouble(in, "y_ratio", y_ratio);
}

void TObjectQuantitiesHolder::ToJson(Json::Value& out) const
{
    out["volume"] = volume;
    out["surface"] = surface;
    TCompositeQuantities::ToJson(out);
}

TObjectInfo::TObjectInfo(const TStringId& id) : TElementInfoOf(id, EElementObject)
{
    // The links lead from the plain structs to the holders' own parts, so they must point into
    // this record and not into another one.
    attributes.parameters_link = &attributes.parameters;
    placement.placement_link = &placement;
    quantities.layers_link = &quantities;
}
