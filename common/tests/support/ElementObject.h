#pragma once
// The element object of the web interface, assembled and taken apart as the add-on
// framework's element request handler does, so that tests and fuzz targets see the
// whole wire format: Write gives "header" and, by flag bit, the other members;
// ReadPosted reads a posted object in the handler's order into a new record.
#include <memory>
#include <string>

#include <json/value.h>

#include "Addon/ElementHandlerBase.h"
#include "Diagnostics/exceptions.h"
#include "Elements/CreateElementInfo.h"
#include "Elements/ElementJson.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementType.h"

namespace korvex::test::ElementObject {

constexpr int kGeometry = ElementHandlerBase::FlagGeometry;
constexpr int kPlacement = ElementHandlerBase::FlagPlacement;
constexpr int kAttributes = ElementHandlerBase::FlagAttributes;
constexpr int kQuantities = ElementHandlerBase::FlagQuantities;
constexpr int kUserData = ElementHandlerBase::FlagUserData;
constexpr int kIfc = ElementHandlerBase::FlagIfc;
constexpr int kSolidOperations = ElementHandlerBase::FlagSolidOperations;
constexpr int kAllParts = 0x7F;

// "header" always, then every member whose flag bit is set, as the element routes
// answer; a member whose part writes nothing stays null.
inline Json::Value Write(TElementInfo& info, int flags)
{
    Json::Value out(Json::objectValue);
    ElementHandlerBase::ElementToJson(info, flags, out);
    return out;
}

// A posted element of the route's kind, read into a new record: a "header"."type"
// of another kind is refused; the id is the route's or else the header's; then the
// header, placement, attributes, user data and solid operations are read in this
// order ("ifc" changes nothing; geometry and quantities are never read).
inline std::unique_ptr<TElementInfo> ReadPosted(TElementType type, const std::string& routeId, const Json::Value& posted)
{
    const bool hasHeader = posted.isMember("header");
    const Json::Value& header = posted["header"];
    if (hasHeader && header.isMember("type") && ElementTypeFromString(header["type"].asString()) != type)
        throw KXException("Type of the object doesn't match handler type");
    TStringId id(routeId);
    if (!id && hasHeader)
        ReadStringId(header, "id", id);
    std::unique_ptr<TElementInfo> info = CreateElementInfo(type, id, 0.0);
    if (hasHeader)
        info->header.FromJson(header);
    if (posted.isMember("placement"))
        info->GetPlacement().FromJson(posted["placement"]);
    if (posted.isMember("attributes"))
        info->GetAttributes().FromJson(posted["attributes"]);
    if (posted.isMember("user_data"))
        info->user_data.SetFromJson(posted["user_data"]);
    if (posted.isMember("solid_operations"))
        info->solid_operations.FromJson(posted["solid_operations"]);
    return info;
}

} // namespace korvex::test::ElementObject
