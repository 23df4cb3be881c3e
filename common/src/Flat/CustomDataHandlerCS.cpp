/*
 * Offers each data request to the matching host entry before the base class sees it. An accepted
 * request blocks here until its record is answered, while a declined one falls through to the base
 * class.
 */
#include "Flat/CustomDataHandlerCS.h"

#include "Flat/FlatBorder.h"
#include "Flat/HTTPRequestCallback.h"

CustomDataHandlerCS::CustomDataHandlerCS(AddonBase* owner, const std::string& addonIdentifier,
    const Flat::CustomDataTable& table)
    : CustomDataHandler(owner, addonIdentifier), m_table(table)
{
}

void CustomDataHandlerCS::HandleProjectData(HTTPRequest& request, const std::wstring& type,
    const std::wstring& module, const std::string* body)
{
    if (!OfferToHost(m_table.projectData, request, type, module, body))
        CustomDataHandler::HandleProjectData(request, type, module, body);
}

void CustomDataHandlerCS::HandleAddonData(HTTPRequest& request, const std::wstring& type, const std::wstring& module,
    const std::string* body)
{
    if (!OfferToHost(m_table.addonData, request, type, module, body))
        CustomDataHandler::HandleAddonData(request, type, module, body);
}

bool CustomDataHandlerCS::OfferToHost(KXCustomData entry, HTTPRequest& request, const std::wstring& type,
    const std::wstring& module, const std::string* body)
{
    if (!entry)
        return false;
    auto* record = new Flat::HTTPRequestCallback(request);
    bool accepted = false;
    try {
        // The converted texts are temporaries that live until the call returns, so the host must
        // copy what it needs for a later completion. A missing body arrives as null with size 0,
        // an empty one as a non-null pointer with size 0.
        accepted = Flat::CallHost(entry, record->Id(), Flat::Utf16Of(type).c_str(), Flat::Utf16Of(module).c_str(),
            body ? body->data() : nullptr, body ? static_cast<int>(body->size()) : 0);
    } catch (...) {
        Flat::CompletableBase::Abandon(record);
        throw;
    }
    if (!accepted) {
        // Abandoned before the base class handles the request, so that the host's id no longer
        // stands for it.
        Flat::CompletableBase::Abandon(record);
        return false;
    }
    Flat::HTTPRequestCallback::AwaitResponse(record);
    return true;
}
