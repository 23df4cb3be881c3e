#pragma once
// The function table the host hands to one add-on: slot 0 carries the add-on's
// module token, every other slot the host function of that slot (HostCalls)
// behind a guard. The guard refuses, with APIERR_GENERAL, a call from another
// thread than the main thread (recorded as a violation, GS::MainThreadCheck) and a
// call with a token that names no loaded add-on (after the add-on was unloaded).
// Slots asked to stay empty are left null: the add-on's binding then answers
// APIERR_NOTSUPPORTED, as for a service the host does not offer.
#include <array>
#include <set>

#include "Api/EntryPoints.h"

namespace HostRuntime {

using FunctionTable = std::array<void*, Host::FunctionTableSlots>;

FunctionTable BuildFunctionTable(Host::ModuleToken token, const std::set<std::size_t>& emptySlots);

} // namespace HostRuntime
