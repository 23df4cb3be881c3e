#pragma once
// The data-store routes of a plain-function host's add-on: "project_data" and
// "addon_data" go to the host's entries first; an entry that answers true has
// taken the request and completes it later, one that answers false (or is
// missing) leaves it to the core's own handling.
#include "Addon/CustomDataHandler.h"
#include "Diagnostics/KXHookedObject.h"
#include "Flat/HandlerTables.h"

class CustomDataHandlerCS final : public CustomDataHandler, public KXHookedObject {
public:
    CustomDataHandlerCS(AddonBase* owner, const std::string& addonIdentifier, const Flat::CustomDataTable& table);

    void HandleProjectData(HTTPRequest& request, const std::wstring& type, const std::wstring& module,
        const std::string* body) override;
    void HandleAddonData(HTTPRequest& request, const std::wstring& type, const std::wstring& module,
        const std::string* body) override;

private:
    // Offers the request to the entry; false when the library must handle it.
    static bool OfferToHost(KXCustomData entry, HTTPRequest& request, const std::wstring& type,
        const std::wstring& module, const std::string* body);

    Flat::CustomDataTable m_table;
};
