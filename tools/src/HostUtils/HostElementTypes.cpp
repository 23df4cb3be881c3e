/*
 * Translates between the two numberings by searching one shared table, so a single row serves both
 * directions.
 */
#include "HostUtils/HostElementTypes.h"

#include <utility>

#include "Api/ElementTypes.h"

namespace {

// The searches take the first match, so each kind and each host number should stand in one row
// only; otherwise a number translated there and back could come out different.
constexpr std::pair<TElementType, Int32> kHostTypes[] = {
    {EElementWall, Host::WallElement},
    {EElementSlab, Host::SlabElement},
    {EElementColumn, Host::ColumnElement},
    {EElementBeam, Host::BeamElement},
    {EElementRoof, Host::RoofElement},
    {EElementShell, Host::ShellElement},
    {EElementDoor, Host::DoorElement},
    {EElementWindow, Host::WindowElement},
    {EElementSkylight, Host::SkylightElement},
    {EElementLamp, Host::LampElement},
    {EElementObject, Host::ObjectElement},
    {EElementMesh, Host::MeshElement},
    {EElementMorph, Host::MorphElement},
    {EElementCurtainWall, Host::CurtainWallElement},
    {EElementStair, Host::StairElement},
    {EElementRailing, Host::RailingElement},
    {EElementZone, Host::ZoneElement},
};

} // namespace

// Yields Host::NoElement for a kind without a row.
Int32 HostElementTypeOf(TElementType type)
{
    for (const auto& [kind, host] : kHostTypes)
        if (kind == type)
            return host;
    return Host::NoElement;
}

// The same search by the second column, with EElementUnknown for a host number that has no row.
TElementType ElementTypeOfHost(Int32 hostType)
{
    for (const auto& [kind, host] : kHostTypes)
        if (host == hostType)
            return kind;
    return EElementUnknown;
}
