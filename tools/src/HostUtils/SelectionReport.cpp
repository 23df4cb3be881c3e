// The selection report: the selected elements by kind and GUID text, with their
// main measures when details are asked for.
#include <algorithm>
#include <cmath>
#include <iterator>

#include <json/json.h>

#include "ACUtils.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/KXLogger.h"
#include "GS/Array.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "Handlers/OpeningGeometry.h"
#include "HostUtils/HostElementTypes.h"
#include "Platform/DebugOutput.h"

namespace {

void TraceToDebugger(const char* text)
{
    if (CKXLogger::IsLogToOutputDebugViewEnabled())
        Platform::DebugOutput(text);
}

// The wall's openings of the host type under `name`, only when it has some.
void WriteOpenings(Json::Value& info, const char* name, const API_Element& wall, Int32 hostType)
{
    // Gathered in a separate object first, so that a failed listing or a wall without such
    // openings leaves no key in the report.
    Json::Value openings(Json::objectValue);
    if (WriteOpeningGeometry(openings, wall, hostType) == NoError && !openings.empty())
        info[name] = openings;
}

void WriteWall(Json::Value& info, const API_Element& element)
{
    const Host::WallData& wall = element.wall;
    info["thicknes"] = wall.thickness;
    // Written only when the two ends differ; a missing key means the same thickness throughout.
    if (wall.endThickness != wall.thickness)
        info["thickness_end"] = wall.endThickness;
    info["base_offset"] = wall.baseOffset;
    info["height"] = wall.height;
    // The straight distance in plan between the end points: from (0, 0) to (3, 4) it is 5.
    info["length"] = std::sqrt(std::pow(wall.end.x - wall.begin.x, 2) + std::pow(wall.end.y - wall.begin.y, 2));
    WriteOpenings(info, "doors", element, Host::DoorElement);
    WriteOpenings(info, "windows", element, Host::WindowElement);
}

void WriteSlab(Json::Value& info, const Host::SlabData& slab)
{
    info["thickness"] = slab.thickness;
    info["base_offset"] = slab.level;
}

void WriteRoof(Json::Value& info, const Host::RoofData& roof)
{
    info["thicknes"] = roof.thickness;
    info["base_offset"] = roof.level;
    // Shape 0 is reported as a plane with a single angle. Any other shape is reported as "Poly",
    // with an angle and a height for each level.
    const bool withLevels = roof.shape != 0;
    info["class"] = withLevels ? "Poly" : "Plane";
    if (!withLevels) {
        info["angle"] = roof.angle;
        return;
    }
    // Set to an array at once, so a roof with no levels reports [] rather than null.
    Json::Value& levels = info["levels"] = Json::Value(Json::arrayValue);
    // The host's count is limited to the size of the record's fixed array, so the loop cannot read
    // past it.
    const int count = std::min<int>(roof.levelCount, std::size(roof.levels));
    for (int i = 0; i < count; ++i) {
        Json::Value level(Json::objectValue);
        level["angle"] = roof.levels[i].angle;
        level["height"] = roof.levels[i].height;
        levels.append(level);
    }
}

// The element's measures into `info`; it stays null when the element cannot be read.
void WriteDetails(Json::Value& info, const API_Guid& guid, Int32 hostType)
{
    API_Element element{};
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element, 0) != NoError)
        return;
    switch (hostType) {
    case Host::WallElement: WriteWall(info, element); break;
    case Host::SlabElement: WriteSlab(info, element.slab); break;
    case Host::RoofElement: WriteRoof(info, element.roof); break;
    // Other kinds have no measures here, so their entry stays null just as it does without
    // details.
    default: break;
    }
}

// The entry's element type when it can be read and the mask takes it.
bool ReadEntryType(const Host::SelectionEntry& entry, UInt64 mask, Int32& hostType)
{
    // A failed translation skips this one entry and does not end the report.
    if (ACAPI_Goodies(Host::APIAny_NeigIDToElemTypeID, const_cast<Int32*>(&entry.kind), &hostType, nullptr) != NoError)
        return false;
    // Bit n of the mask stands for host type n. Type 5 passes with mask 0x20, since 0x20 >> 5 is
    // 1. The remainder keeps the shift below 64, beyond which it would be undefined, so type 69
    // tests bit 5 too.
    return (mask >> (static_cast<UInt32>(hostType) % 64) & 1) != 0;
}

} // namespace

// Builds the report in two levels, kind name and then GUID text. Entries the mask leaves out add
// nothing, not even an empty kind.
int CACUtils::ExtractSelectionInfo(Json::Value& out, UInt64 kindMask, bool details)
{
    TraceToDebugger("Extracting selection info");
    // Set before the host is asked, so an empty selection or an error leaves {} rather than the
    // caller's earlier content.
    out = Json::Value(Json::objectValue);
    Host::SelectionInfo selection;
    GS::Array<Host::SelectionEntry> entries;
    const GSErrCode error = ACAPI_Selection_Get(&selection, &entries, false, true, false);
    // Released ahead of the checks below, because each of them may return and the report does not
    // use the marquee.
    GS::DisposeHandle(selection.marquee);
    // Having nothing selected counts as success, whether the host says so by its code or by the
    // selection's kind.
    if (error == APIERR_NOSEL || (error == NoError && selection.kind == Host::SelectionEmpty))
        return NoError;
    if (error != NoError)
        return error;
    for (const Host::SelectionEntry& entry : entries) {
        Int32 hostType = Host::NoElement;
        if (!ReadEntryType(entry, kindMask, hostType))
            continue;
        // The lookups create missing members, so an element is listed as null even without
        // details. Host types that are no kind of the web interface are grouped under the name of
        // EElementUnknown.
        Json::Value& info = out[ElementTypeToString(ElementTypeOfHost(hostType))][GS::Guid(entry.guid).ToString()];
        if (details)
            WriteDetails(info, entry.guid, hostType);
    }
    TraceToDebugger("Selection info extracted");
    return NoError;
}
