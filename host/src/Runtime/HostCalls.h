#pragma once
// The host's side of every host function (Api/HostFunctionList.h): the same name
// and parameters, with the caller's module token first. FunctionTable puts each
// one, behind the main-thread and caller checks, into its slot.
#include "Api/EntryPoints.h"
#include "Api/HostFunctionList.h"

namespace HostCalls {

#define KX_WITH_TOKEN(...) (Host::ModuleToken token __VA_OPT__(, ) __VA_ARGS__)
#define KX_HOST_CALL_DECLARATION(slot, name, parameters, arguments) GSErrCode name KX_WITH_TOKEN parameters;
KX_HOST_FUNCTIONS(KX_HOST_CALL_DECLARATION)
#undef KX_HOST_CALL_DECLARATION
#undef KX_WITH_TOKEN

} // namespace HostCalls
