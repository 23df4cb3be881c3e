/*
 * Passes the request to the current provider if it also implements ListChooserProvider; otherwise
 * reports it and cancels without calling confirm.
 */
#include "Platform/ListChooser.h"

#include "Platform/WideText.h"

namespace Platform {

ListChooserProvider::~ListChooserProvider() = default;

DialogAnswer ShowListChooser(const ListChooserRequest& request, const ListChooserConfirm& confirm)
{
    // Holding the shared_ptr keeps the provider alive while its dialog is open.
    std::shared_ptr<UserInterface> provider = CurrentUserInterface();
    if (auto* chooser = dynamic_cast<ListChooserProvider*>(provider.get()))
        return chooser->ShowListChooser(request, confirm);
    ReportDialog("Platform::ShowListChooser", "List chooser \"" + ToUtf8(request.prompt) + "\": "
        + std::to_string(request.rows.size()) + " rows, answered as cancelled");
    return DialogAnswer::Cancel;
}

} // namespace Platform
