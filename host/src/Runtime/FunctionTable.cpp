/*
 * Fills an add-on's table by expanding the host function list twice, first into name constants and
 * then into slots that point at a Guarded wrapper. Each wrapper checks the thread, then the token,
 * before it forwards the call.
 */
#include "Runtime/FunctionTable.h"

#include "Api/ErrorCodes.h"
#include "GS/MainThreadCheck.h"
#include "Runtime/AddonHost.h"
#include "Runtime/HostCalls.h"

namespace HostRuntime {

namespace {

// Every host function's name, for the violation record.
#define KX_HOST_CALL_NAME(slot, name, parameters, arguments) constexpr char kName_##name[] = #name;
// Named arrays are needed because a string literal cannot be a template argument.
KX_HOST_FUNCTIONS(KX_HOST_CALL_NAME)
#undef KX_HOST_CALL_NAME

template <auto Function, const char* Name>
struct Guarded;

template <typename... Arguments, GSErrCode (*Function)(Host::ModuleToken, Arguments...), const char* Name>
struct Guarded<Function, Name> {
    static GSErrCode Call(Host::ModuleToken token, Arguments... arguments)
    {
        // The thread is checked first, so add-ons are looked up on the main thread only.
        if (!GS::MainThreadCheck::Check(Name))
            return APIERR_GENERAL;
        AddonHost* host = AddonHost::Current();
        if (host == nullptr || host->FindByToken(token) == nullptr)
            return APIERR_GENERAL;
        return Function(token, arguments...);
    }
};

} // namespace

FunctionTable BuildFunctionTable(Host::ModuleToken token, const std::set<std::size_t>& emptySlots)
{
    FunctionTable table{};
    table[0] = reinterpret_cast<void*>(token);
// The assertion keeps slot 0 for the token.
#define KX_HOST_CALL_SLOT(slot, name, parameters, arguments) \
    static_assert(slot > 0 && slot < Host::FunctionTableSlots, "slot out of the table"); \
    if (emptySlots.count(slot) == 0) \
        table[slot] = reinterpret_cast<void*>(&Guarded<&HostCalls::name, kName_##name>::Call);
    KX_HOST_FUNCTIONS(KX_HOST_CALL_SLOT)
#undef KX_HOST_CALL_SLOT
    return table;
}

} // namespace HostRuntime
