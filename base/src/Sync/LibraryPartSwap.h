#pragma once
// A follower's library part kept to the identifier its record preserves: when
// the part of an object, lamp, window, door or skylight is another one, the
// part of that identifier is searched and, when found under another index, the
// follower takes it with its default parameters (the host's parameter editing
// is opened for it, its parameters taken, and closed again).
#include "Api/HostFunctionList.h"

namespace KorvexBase::Sync {

// NoError when there was nothing to swap or the swap succeeded; the follower's
// record is then the host's. Else the host's code of the failing call.
GSErrCode PreserveLibraryPart(API_Element& follower, const char* identifier);

} // namespace KorvexBase::Sync
