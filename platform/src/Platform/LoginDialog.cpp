/*
 * Asks the current provider for a login if it implements LoginDialogProvider; otherwise reports
 * the prompt and returns nothing, which callers see as a cancelled window.
 */
#include "Platform/LoginDialog.h"

#include "Platform/UserInterface.h"
#include "Platform/WideText.h"

namespace Platform {

LoginDialogProvider::~LoginDialogProvider() = default;

std::optional<LoginDialogAnswer> ShowLoginDialog(const LoginDialogRequest& request)
{
    std::shared_ptr<UserInterface> provider = CurrentUserInterface();
    if (auto* dialogs = dynamic_cast<LoginDialogProvider*>(provider.get()))
        return dialogs->ShowLoginDialog(request);
    // Only the prompt goes into the report.
    ReportDialog("Platform::ShowLoginDialog", "Login window not available, answered as cancelled: " + ToUtf8(request.prompt));
    return std::nullopt;
}

} // namespace Platform
