/*
 * Passes the request to the current user interface when that can show choosers; otherwise reports
 * the prompt on stderr and in the log and answers as cancelled.
 */
#include "Platform/ListChooser.h"

#include <cstdio>

#include "Config/KXLogger.h"
#include "Text/TextConversions.h"

namespace Platform {

DialogAnswer ShowListChooser(const ListChooserRequest& request, const ListChooserConfirm& confirm)
{
    std::shared_ptr<UserInterface> provider = CurrentUserInterface();
    // A null provider fails this cast too and takes the fallback.
    if (auto* chooser = dynamic_cast<ListChooserProvider*>(provider.get()))
        return chooser->ShowListChooser(request, confirm);
    const std::string prompt = CTextConversions::WstringToStringUTF8(request.prompt);
    std::fprintf(stderr, "List chooser \"%s\": %zu rows, answered as cancelled\n", prompt.c_str(), request.rows.size());
    KX_LOG(false, "List chooser not available, answered as cancelled: {0}", prompt);
    return DialogAnswer::Cancel;
}

} // namespace Platform
