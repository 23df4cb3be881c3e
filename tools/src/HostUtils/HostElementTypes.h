#pragma once
// The element kinds of the web interface and the host's element type numbers, in
// both directions. Kinds the host has no type for (unknown, opening) map to 0, and
// host types that are no kind of the web interface to EElementUnknown.
#include "Elements/TElementType.h"
#include "GS/GSTypes.h"

Int32 HostElementTypeOf(TElementType type);
TElementType ElementTypeOfHost(Int32 hostType);
