/*
 * Forwards a login request to the current user interface if that offers login dialogs, and
 * otherwise logs the prompt and returns nothing, which stands for a cancelled dialog.
 */
#include "Platform/LoginDialog.h"

#include "Config/KXLogger.h"
#include "Platform/UserInterface.h"

namespace Platform {

std::optional<LoginDialogAnswer> ShowLoginDialog(const LoginDialogRequest& request)
{
    std::shared_ptr<UserInterface> provider = CurrentUserInterface();
    if (auto* dialogs = dynamic_cast<LoginDialogProvider*>(provider.get()))
        return dialogs->ShowLoginDialog(request);
    KX_LOG(false, "Login window not available, answered as cancelled: {0}", request.prompt);
    return std::nullopt;
}

} // namespace Platform
