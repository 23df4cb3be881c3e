/*
 * Keeps one flat list of services that is searched linearly. Register adds an entry without a
 * handler, Install fills the handler in, and Resolve hands it out, so a command can be called only
 * after both steps. The add-on's own calls find an entry by token, while callers from outside find
 * it by the owner's module id.
 */
#include "Runtime/CommandRegistry.h"

#include <algorithm>

#include "Api/ErrorCodes.h"

namespace HostRuntime {

// The pointer goes into the vector, so it must not be kept across a Register or Forget.
Service* CommandRegistry::Find(Host::ModuleToken token, GSType command)
{
    auto found = std::find_if(m_services.begin(), m_services.end(), [&](const Service& service) {
        return service.token == token && service.command == command;
    });
    return found == m_services.end() ? nullptr : &*found;
}

GSErrCode CommandRegistry::Register(Host::ModuleToken token, const Host::ModuleId& owner, GSType command, Int32 version)
{
    if (Service* service = Find(token, command)) {
        // Only the version changes; a handler already installed stays.
        service->version = version;
        return NoError;
    }
    m_services.push_back(Service{token, owner, command, version, nullptr});
    return NoError;
}

GSErrCode CommandRegistry::Install(Host::ModuleToken token, GSType command, Int32 version, Host::ModulCommandHandler handler)
{
    Service* service = Find(token, command);
    if (service == nullptr)
        return APIERR_MODULCMDNOTSUPPORTED;
    // Installing needs the exact version registered, unlike Resolve, which also accepts a newer
    // one.
    if (service->version != version)
        return APIERR_MODULCMDVERSNOTSUPPORTED;
    if (handler == nullptr)
        return APIERR_BADPARS;
    service->handler = handler;
    return NoError;
}

GSErrCode CommandRegistry::Resolve(const Host::ModuleId& target, GSType command, Int32 version,
    Host::ModulCommandHandler* handler) const
{
    auto found = std::find_if(m_services.begin(), m_services.end(), [&](const Service& service) {
        return service.owner == target && service.command == command;
    });
    if (found == m_services.end() || found->handler == nullptr)
        return APIERR_MODULCMDNOTSUPPORTED;
    // A service at version 3 answers a request for 2, but refuses one for 4.
    if (found->version < version)
        return APIERR_MODULCMDVERSNOTSUPPORTED;
    *handler = found->handler;
    return NoError;
}

void CommandRegistry::Forget(Host::ModuleToken token)
{
    m_services.erase(std::remove_if(m_services.begin(), m_services.end(),
                         [token](const Service& service) { return service.token == token; }),
        m_services.end());
}

} // namespace HostRuntime
