#pragma once
// The host stand-in in the fuzz process, its calls reached through the binding as
// an add-on reaches them, unguarded (this program is the only caller, and no
// add-on is loaded). Unless the target supplies its own, add-on commands answer
// that the add-on is not there and the goodies answer that they are not
// supported; the other calls served by selector (environment, database,
// automation), which need a loaded caller, answer that they are not supported,
// as a host without those services would.
#include <cstdint>
#include <utility>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/HostTable.h"
#include "Runtime/AddonHost.h"
#include "Runtime/HostCalls.h"

namespace FuzzHost {

inline GSErrCode NoSuchAddon(Host::ModuleToken, const Host::ModuleId*, GSType, Int32, GSHandle, GSPtr, bool)
{
    return APIERR_MODULNOTINSTALLED;
}

inline GSErrCode NoSelectors(Host::ModuleToken, GSType, void*, void*, void*)
{
    return APIERR_NOTSUPPORTED;
}

using CommandCall = GSErrCode (*)(Host::ModuleToken, const Host::ModuleId*, GSType, Int32, GSHandle, GSPtr, bool);
using Goodies = GSErrCode (*)(Host::ModuleToken, GSType, void*, void*, void*);

inline void Install(CommandCall commandCall = &NoSuchAddon, Goodies goodies = &NoSelectors)
{
    static void* table[Host::FunctionTableSlots] = {};
    table[0] = reinterpret_cast<void*>(std::uintptr_t(1));
#define KX_FUZZ_SLOT(slot, name, parameters, arguments) table[slot] = reinterpret_cast<void*>(&HostCalls::name);
    KX_HOST_FUNCTIONS(KX_FUZZ_SLOT)
#undef KX_FUZZ_SLOT
    table[5] = reinterpret_cast<void*>(commandCall);
    table[8] = reinterpret_cast<void*>(goodies);
    for (const std::size_t selectorSlot : {9, 10, 11})
        table[selectorSlot] = reinterpret_cast<void*>(&NoSelectors);
    Binding::HostTable::Receive(table);
}

inline HostRuntime::AddonHost& TheHost()
{
    static HostRuntime::AddonHost host;
    return host;
}

// A new project, or the given one, for the next input, with the host's record of
// debug lines and reports emptied: nothing the host keeps grows from input to
// input (growth would also make libFuzzer look for a leak after every input).
inline void NewProjectForInput()
{
    TheHost().NewProject();
    TheHost().Record().Clear();
}

inline void OpenProjectForInput(HostProject::Project project)
{
    TheHost().OpenProject(std::move(project));
    TheHost().Record().Clear();
}

} // namespace FuzzHost
