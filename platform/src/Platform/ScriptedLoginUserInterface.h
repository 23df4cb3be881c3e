#pragma once
// The scripted user-interface provider that also answers login windows from a
// queue and records their prompts. An empty queue answers as a cancelled window.
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/PlatformExport.h"
#include "Platform/LoginDialog.h"
#include "Platform/ScriptedUserInterface.h"

namespace Platform {

class KXPlatformExport ScriptedLoginUserInterface : public ScriptedUserInterface, public LoginDialogProvider {
public:
    std::optional<LoginDialogAnswer> ShowLoginDialog(const LoginDialogRequest& request) override;

    void QueueLogin(std::optional<LoginDialogAnswer> answer);
    std::vector<LoginDialogRequest> LoginDialogs() const;

private:
    mutable std::mutex m_loginMutex;
    std::deque<std::optional<LoginDialogAnswer>> m_logins;
    std::vector<LoginDialogRequest> m_loginDialogs;
};

} // namespace Platform
