/*
 * Gives the host's calls the running host, the calling add-on and the open project, plus the phase
 * checks built on them. CurrentHost and Caller dereference unchecked, so a host and a registered
 * token must exist first.
 */
#include "Runtime/CallContext.h"

#include <cstring>

namespace HostRuntime {

AddonHost& CurrentHost()
{
    return *AddonHost::Current();
}

LoadedAddon& Caller(Host::ModuleToken token)
{
    return *CurrentHost().FindByToken(token);
}

HostProject::Project* OpenProject()
{
    AddonHost& host = CurrentHost();
    return host.HasProject() ? &host.GetProject() : nullptr;
}

bool IsRegistering(const LoadedAddon& caller)
{
    return caller.Phase() == AddonPhase::Registering;
}

bool IsInitialized(const LoadedAddon& caller)
{
    return caller.Phase() == AddonPhase::Initializing || caller.Phase() == AddonPhase::Running;
}

void CopyBytes(const std::string& text, char* field, std::size_t capacity)
{
    // One byte stays reserved for the terminator, so capacity must be at least 1; eight characters
    // in a field of 8 keep seven.
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

} // namespace HostRuntime
