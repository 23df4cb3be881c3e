/*
 * Maps an element type to a newly made record that carries the given id. Four of the kinds go
 * through a template helper that also stores the minimum opening size; the others are made from
 * the id alone.
 */
#include "Elements/CreateElementInfo.h"

#include "Diagnostics/exceptions.h"
#include "Elements/TBeamInfo.h"
#include "Elements/TColumnInfo.h"
#include "Elements/TDoorInfo.h"
#include "Elements/TLampInfo.h"
#include "Elements/TObjectInfo.h"
#include "Elements/TOpeningInfo.h"
#include "Elements/TRoofInfo.h"
#include "Elements/TShellInfo.h"
#include "Elements/TSkylightInfo.h"
#include "Elements/TSlabInfo.h"
#include "Elements/TWallInfo.h"
#include "Elements/TZoneInfo.h"

namespace {

// Info must derive from TElementInfo, be constructible from an id and have
// quantities.min_opening_size, or the instantiation does not compile.
template <typename Info>
std::unique_ptr<TElementInfo> WithMinOpeningSize(const TStringId& id, double minOpeningSize)
{
    auto info = std::make_unique<Info>(id);
    // Set while the pointer still has the concrete type, because the return converts it to the
    // base pointer.
    info->quantities.min_opening_size = minOpeningSize;
    return info;
}

} // namespace

std::unique_ptr<TElementInfo> CreateElementInfo(TElementType type, const TStringId& id, double minOpeningSize)
{
    switch (type) {
    case EElementWall: return WithMinOpeningSize<TWallInfo>(id, minOpeningSize);
    case EElementSlab: return WithMinOpeningSize<TSlabInfo>(id, minOpeningSize);
    case EElementColumn: return std::make_unique<TColumnInfo>(id);
    case EElementBeam: return std::make_unique<TBeamInfo>(id);
    case EElementRoof: return WithMinOpeningSize<TRoofInfo>(id, minOpeningSize);
    case EElementShell: return WithMinOpeningSize<TShellInfo>(id, minOpeningSize);
    case EElementDoor: return std::make_unique<TDoorInfo>(id);
    case EElementWindow: return std::make_unique<TWindowInfo>(id);
    case EElementSkylight: return std::make_unique<TSkylightInfo>(id);
    case EElementLamp: return std::make_unique<TLampInfo>(id);
    case EElementObject: return std::make_unique<TObjectInfo>(id);
    case EElementOpening: return std::make_unique<TOpeningInfo>(id);
    case EElementZone: return std::make_unique<TZoneInfo>(id);
    // A newly added kind compiles without a case of its own and then ends here at run time.
    default: throw KXException("Unsupported element type");
    }
}
