// Host calls that install notification handlers and modeless windows. Handlers
// are accepted from Initialize on; elsewhere they are refused with
// APIERR_REFUSEDCMD. A null handler removes the add-on's handler.
#include <map>
#include <utility>

#include "Api/ErrorCodes.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace HostCalls {

GSErrCode ACAPI_Notify_CatchProjectEvent(Host::ModuleToken token, GSFlags mask, Host::ProjectEventHandler handler)
{
    // The check comes before the handler is looked at, so removing a handler with null is refused
    // in the same way as installing one.
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    CurrentHost().Notifications().CatchProjectEvents(token, mask, handler);
    return NoError;
}

GSErrCode ACAPI_Notify_CatchViewEvent(Host::ModuleToken token, GSFlags mask, Int32 mapId, Host::ViewEventHandler handler)
{
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    CurrentHost().Notifications().CatchViewEvents(token, mask, mapId, handler);
    return NoError;
}

GSErrCode Host_InstallSelectionHandler(Host::ModuleToken token, Host::SelectionHandler handler)
{
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    CurrentHost().Notifications().CatchSelection(token, handler);
    return NoError;
}

GSErrCode ACAPI_Notify_CatchNewElement(Host::ModuleToken token, const Host::ElementType* type, Host::ElementEventHandler handler)
{
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    // The type is read during the call, and a null pointer becomes an empty optional, so a request
    // without a type stays distinct from every type number.
    CurrentHost().Notifications().CatchNewElements(token, type != nullptr ? std::optional<Int32>(*type) : std::nullopt, handler);
    return NoError;
}

GSErrCode ACAPI_Notify_InstallElementObserver(Host::ModuleToken token, Host::ElementEventHandler handler)
{
    if (!IsInitialized(Caller(token)))
        return APIERR_REFUSEDCMD;
    CurrentHost().Notifications().InstallObserver(token, handler);
    return NoError;
}

// Unlike the calls that install handlers, this one needs an open project and does not check the
// add-on's state itself. The flags are ignored.
GSErrCode ACAPI_Element_AttachObserver(Host::ModuleToken token, const Host::ElementHeader* header, GSFlags)
{
    HostProject::Project* project = OpenProject();
    if (project == nullptr)
        return APIERR_NOPLAN;
    if (header == nullptr)
        return APIERR_BADPARS;
    // Only existence is asked, so the element is looked up through the const project, as reads
    // elsewhere do.
    if (std::as_const(*project).FindElement(header->guid) == nullptr)
        return APIERR_BADID;
    // The answer of the attachment goes back unchanged, so the caller can get errors beyond those
    // listed above.
    return CurrentHost().Notifications().Attach(token, header->guid);
}

GSErrCode ACAPI_RegisterModelessWindow(Host::ModuleToken token, Int32 referenceId, Host::ModelessCallback callback,
    GSFlags flags, const API_Guid& guid)
{
    // Null is an error here and does not mean removal as it does for the notification handlers; a
    // window is removed through Host_UnregisterModelessWindow.
    if (callback == nullptr)
        return APIERR_BADPARS;
    return CurrentHost().RegisterModelessWindow(token, referenceId, callback, flags, guid);
}

GSErrCode Host_UnregisterModelessWindow(Host::ModuleToken token, Int32 referenceId)
{
    // Takes the same token and reference id as the registration; no open project is needed.
    return CurrentHost().UnregisterModelessWindow(token, referenceId);
}

} // namespace HostCalls
