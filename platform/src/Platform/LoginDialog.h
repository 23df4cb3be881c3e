#pragma once
// The login window: a prompt, a user name and a password. It is shown by the
// installed user-interface provider when that provider can show it (the host
// stand-in's and the tests' scripted one); otherwise the request is logged and
// answered as a cancelled window.
#include <optional>
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

struct LoginDialogRequest {
    std::wstring prompt;
    std::wstring title{};
};

struct LoginDialogAnswer {
    std::wstring userName;
    std::wstring password;
};

// Implemented by user-interface providers that can show the login window.
class KXPlatformExport LoginDialogProvider {
public:
    virtual ~LoginDialogProvider();
    // The confirmed login; nothing when the window was cancelled.
    virtual std::optional<LoginDialogAnswer> ShowLoginDialog(const LoginDialogRequest& request) = 0;
};

// Shows the login window through the current user-interface provider.
KXPlatformExport std::optional<LoginDialogAnswer> ShowLoginDialog(const LoginDialogRequest& request);

} // namespace Platform
