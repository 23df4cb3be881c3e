#pragma once
// The add-on commands that add-ons offer: each add-on registers the commands it
// supports (with a version) while it registers its interface, and installs a
// handler for each from Initialize on. A call reaches a command by the target's
// module id, the command and the version asked for.
#include <vector>

#include "Api/CommandTypes.h"
#include "Api/EntryPoints.h"

namespace HostRuntime {

struct Service {
    Host::ModuleToken token = 0;
    Host::ModuleId owner;
    GSType command = 0;
    Int32 version = 0;
    Host::ModulCommandHandler handler = nullptr;
};

class CommandRegistry {
public:
    // Registering a command twice keeps the later version.
    GSErrCode Register(Host::ModuleToken token, const Host::ModuleId& owner, GSType command, Int32 version);
    // APIERR_MODULCMDNOTSUPPORTED for a command the add-on did not register,
    // APIERR_MODULCMDVERSNOTSUPPORTED for another version, APIERR_BADPARS for no handler.
    GSErrCode Install(Host::ModuleToken token, GSType command, Int32 version, Host::ModulCommandHandler handler);
    // The handler of the target's command: APIERR_MODULCMDNOTSUPPORTED when the
    // target does not offer it or has no handler installed yet,
    // APIERR_MODULCMDVERSNOTSUPPORTED when it offers an older version than asked.
    GSErrCode Resolve(const Host::ModuleId& target, GSType command, Int32 version, Host::ModulCommandHandler* handler) const;
    void Forget(Host::ModuleToken token);
    const std::vector<Service>& Services() const { return m_services; }

private:
    Service* Find(Host::ModuleToken token, GSType command);

    std::vector<Service> m_services;
};

} // namespace HostRuntime
