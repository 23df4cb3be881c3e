// Host calls of add-on commands: calling another add-on's command, queueing a
// call from the event loop, and the command parameter lists of the goodies group.
#include "Api/ErrorCodes.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace HostCalls {

GSErrCode ACAPI_Command_Call(Host::ModuleToken token, const Host::ModuleId* target, GSType command, Int32 version,
    GSHandle parameters, GSPtr result, bool silent)
{
    if (target == nullptr)
        return APIERR_BADPARS;
    return CurrentHost().CallCommandFrom(&Caller(token), *target, command, version, parameters, result, silent);
}

GSErrCode Host_CallFromEventLoop(Host::ModuleToken, const Host::ModuleId* target, GSType command, Int32 version,
    GSHandle parameters, bool disposeParameters, Host::EventLoopCallDone done)
{
    if (target == nullptr)
        return APIERR_BADPARS;
    return CurrentHost().QueueEventLoopCall(*target, command, version, parameters, disposeParameters, done);
}

GSErrCode ACAPI_Goodies(Host::ModuleToken token, GSType selector, void* par1, void* par2, void* par3)
{
    return CurrentHost().Selectors().Call(SelectorGroup::Goodies, selector, Caller(token), par1, par2, par3);
}

} // namespace HostCalls

namespace HostRuntime {

namespace {

// 'PLCI': par1 receives a new list (GSHandle*).
GSErrCode CreateParameterList(LoadedAddon&, void* par1, void*, void*)
{
    return CurrentHost().Parameters().Create(static_cast<GSHandle*>(par1));
}

// 'PLCA': par1 the list, par2 the entry (const Host::CommandParameter*).
GSErrCode AddParameter(LoadedAddon&, void* par1, void* par2, void*)
{
    return CurrentHost().Parameters().Add(static_cast<GSHandle>(par1), static_cast<const Host::CommandParameter*>(par2));
}

// 'NCLP': par1 the list, par2 receives the count (Int32*).
GSErrCode CountParameters(LoadedAddon&, void* par1, void* par2, void*)
{
    return CurrentHost().Parameters().Count(static_cast<GSHandle>(par1), static_cast<Int32*>(par2));
}

// 'GCLP': par1 the list, par2 the entry asked for and filled (Host::CommandParameter*).
GSErrCode GetParameter(LoadedAddon&, void* par1, void* par2, void*)
{
    return CurrentHost().Parameters().Get(static_cast<GSHandle>(par1), static_cast<Host::CommandParameter*>(par2));
}

// 'PLCF': par1 the list.
GSErrCode DisposeParameterList(LoadedAddon&, void* par1, void*, void*)
{
    return CurrentHost().Parameters().Dispose(static_cast<GSHandle>(par1));
}

} // namespace

void AddCommandSelectors(SelectorTable& table)
{
    table.Add(SelectorGroup::Goodies, FourCharCode("PLCI"), &CreateParameterList);
    table.Add(SelectorGroup::Goodies, FourCharCode("PLCA"), &AddParameter);
    table.Add(SelectorGroup::Goodies, APIAny_GetMDCLParameterNumID, &CountParameters);
    table.Add(SelectorGroup::Goodies, APIAny_GetMDCLParameterID, &GetParameter);
    table.Add(SelectorGroup::Goodies, FourCharCode("PLCF"), &DisposeParameterList);
}

} // namespace HostRuntime
