// Host calls of registration and set-up: supported services, menus, handlers of
// add-on commands and menus, menu texts, the add-on's own location, the main
// window, keeping an add-on in memory and the built-in library. Registrations
// are accepted only inside RegisterInterface and handlers only from Initialize
// on; elsewhere they are refused with APIERR_REFUSEDCMD.
#include "Api/ErrorCodes.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace HostCalls {

GSErrCode ACAPI_Register_SupportedService(Host::ModuleToken token, GSType command, Int32 version)
{
    LoadedAddon& caller = Caller(token);
    if (!IsRegistering(caller))
        return APIERR_REFUSEDCMD;
    return CurrentHost().Commands().Register(token, caller.Id(), command, version);
}

GSErrCode Host_RegisterMenu(Host::ModuleToken token, Int16 menuResId, Int16 promptResId, Int32 position, GSFlags flags)
{
    LoadedAddon& caller = Caller(token);
    if (!IsRegistering(caller))
        return APIERR_REFUSEDCMD;
    return CurrentHost().Menus().Register(token, caller.Name(), caller.Resources(), menuResId, promptResId, position, flags);
}

GSErrCode ACAPI_Register_BuiltInLibrary(Host::ModuleToken token)
{
    LoadedAddon& caller = Caller(token);
    if (!IsRegistering(caller))
        return APIERR_REFUSEDCMD;
    caller.SetBuiltInLibrary(true);
    return NoError;
}

GSErrCode ACAPI_Install_ModulCommandHandler(Host::ModuleToken token, GSType command, Int32 version,
    Host::ModulCommandHandler handler)
{
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    return CurrentHost().Commands().Install(token, command, version, handler);
}

GSErrCode Host_InstallMenuHandler(Host::ModuleToken token, Int16 menuResId, Host::MenuCommandHandler handler)
{
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    return CurrentHost().Menus().InstallHandler(token, menuResId, handler);
}

GSErrCode Host_SetMenuItemText(Host::ModuleToken token, Int16 menuResId, Int32 itemIndex, const GS::UniString& text)
{
    return CurrentHost().Menus().SetItemText(token, menuResId, itemIndex, text);
}

GSErrCode ACAPI_KeepInMemory(Host::ModuleToken token, bool keep)
{
    Caller(token).SetKeepInMemory(keep);
    return NoError;
}

GSErrCode Host_GetOwnLocation(Host::ModuleToken token, IO::Location* location)
{
    if (location == nullptr)
        return APIERR_BADPARS;
    *location = IO::Location(Caller(token).File().string());
    return NoError;
}

GSErrCode Host_GetMainWindow(Host::ModuleToken, Platform::WindowHandle* window)
{
    if (window == nullptr)
        return APIERR_BADPARS;
    *window = CurrentHost().MainWindow();
    return NoError;
}

} // namespace HostCalls
