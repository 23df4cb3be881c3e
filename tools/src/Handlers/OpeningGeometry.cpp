/*
 * Lists the openings connected to a wall and writes one JSON object for each under its GUID text.
 * WriteOpeningGeometry creates the object first and WriteOpening then fills it, so an unreadable
 * opening still appears, only empty.
 */
#include "Handlers/OpeningGeometry.h"

#include <json/json.h>

#include "Api/HostFunctionList.h"
#include "GS/Array.h"
#include "GS/Guid.h"

namespace {

// The host's wall kind whose openings have no position along a reference line.
constexpr Int32 kPolygonalWall = 2;

void WriteOpening(Json::Value& opening, const API_Guid& guid, const API_Element& wall)
{
    API_Element element{};
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element, 0) != NoError)
        return;
    // The opening's fields are read only once the element is known to be a window or a door.
    if (element.header.type != Host::WindowElement && element.header.type != Host::DoorElement)
        return;
    opening["width"] = element.opening.width;
    opening["height"] = element.opening.height;
    opening["base_offset"] = element.opening.lower;
    if (wall.wall.shape != kPolygonalWall)
        opening["position"] = element.opening.location;
}

} // namespace

GSErrCode WriteOpeningGeometry(Json::Value& node, const API_Element& wall, Int32 hostType)
{
    GS::Array<API_Guid> openings;
    if (const GSErrCode error = ACAPI_Element_GetConnectedElements(wall.header.guid, hostType, &openings); error != NoError)
        return error;
    for (const API_Guid& guid : openings) {
        // Assigning a fresh object makes the entry {} rather than null, and the reference lets
        // WriteOpening fill it in place.
        Json::Value& opening = node[GS::Guid(guid).ToString()] = Json::Value(Json::objectValue);
        WriteOpening(opening, guid, wall);
    }
    return NoError;
}
