#pragma once
// The placement with which the floor plan traces the map worksheet: the worksheet
// is named by the module data "worksheet" (else "KX Map layout"), the placement
// is the floor plan's trace reference of it, given relative to the project's
// location offset. The placement read when a project opens is remembered and
// restored when the host has moved it by the time the project is ready.
#include "GS/GSTypes.h"
#include "HostUtils/MapLayoutTrace.h"

namespace KorvexBase {

// The tools add-on places the map layout the same way (HostUtils/MapLayoutTrace).
using MapLayoutPlacement = MapLayoutTrace::Placement;

// No worksheet of the map layout's name.
constexpr GSErrCode kNoMapWorksheet = -1;
// The floor plan traces another database.
constexpr GSErrCode kOtherTracedDatabase = MapLayoutTrace::kOtherTracedDatabase;

// Sets the placement to zeros, then reads it: 0, kNoMapWorksheet,
// kOtherTracedDatabase or the host's code.
GSErrCode ReadMapLayoutPlacement(MapLayoutPlacement& placement);
// Writes the placement into the floor plan's trace reference, whichever database
// is current: the host's code of the change, kNoMapWorksheet, or the host's code
// of a failing read.
GSErrCode WriteMapLayoutPlacement(const MapLayoutPlacement& placement);

// Reads the placement into the remembered one (zeros when the read fails).
GSErrCode RememberMapLayout();
// Writes the remembered placement back when it was read, and the current one
// reads and differs.
GSErrCode RestoreMapLayout();

} // namespace KorvexBase
