#pragma once
// The host stand-in in the fuzz program's process for targets that run the tools
// add-on's code: every host call goes, unguarded (the program is the only
// caller), to the stand-in's own, except the add-on command call and the goodies
// selectors, which the target supplies (the base add-on is not there).
#include <cstdint>

#include "Api/HostFunctionList.h"
#include "Binding/HostTable.h"
#include "Runtime/AddonHost.h"
#include "Runtime/HostCalls.h"

using FuzzCommandCall = GSErrCode (*)(Host::ModuleToken, const Host::ModuleId*, GSType, Int32, GSHandle, GSPtr, bool);
using FuzzGoodies = GSErrCode (*)(Host::ModuleToken, GSType, void*, void*, void*);

inline void InstallToolsHost(FuzzCommandCall commandCall, FuzzGoodies goodies)
{
    static void* table[Host::FunctionTableSlots] = {};
    table[0] = reinterpret_cast<void*>(std::uintptr_t(1));
#define KX_FUZZ_SLOT(slot, name, parameters, arguments) table[slot] = reinterpret_cast<void*>(&HostCalls::name);
    KX_HOST_FUNCTIONS(KX_FUZZ_SLOT)
#undef KX_FUZZ_SLOT
    table[5] = reinterpret_cast<void*>(commandCall);
    table[8] = reinterpret_cast<void*>(goodies);
    Binding::HostTable::Receive(table);
}

inline HostRuntime::AddonHost& FuzzHost()
{
    static HostRuntime::AddonHost host;
    return host;
}
