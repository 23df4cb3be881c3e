/*
 * Reads an element's synchronisation record in stages: the host hands over the user data, its
 * bytes become a string, the string is parsed as a document, and the document is asked for the
 * record under the element's GUID text. A failure at any of these stages ends in nullopt, so a
 * caller cannot tell an unreadable element from one without a record.
 */
#include "Sync/SyncRecord.h"

#include <exception>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "GS/Blocks.h"
#include "GS/Guid.h"
#include "Services/StoredData.h"
#include "UserData/KorvexUserData.h"

namespace KorvexBase::Sync {

std::string GuidText(const API_Guid& guid)
{
    return GS::Guid(guid).ToString();
}

std::optional<API_Guid> GuidOf(const char* text)
{
    GS::Guid guid;
    if (text == nullptr || !guid.ConvertFromString(std::string(text)))
        return std::nullopt;
    return guid.ToAPIGuid();
}

std::optional<ElementSynchronisationInfo> ReadSyncRecord(const API_Guid& element)
{
    Host::ElementHeader header;
    header.guid = element;
    API_ElementUserData data;
    if (ACAPI_Element_GetUserData(&header, &data, 0) != NoError)
        return std::nullopt;
    const OwnedHandle owned(data.dataHdl);
    if (data.dataVersion > kDataVersion || owned.Get() == nullptr)
        return std::nullopt;
    // The length comes from the handle, so the stored bytes need no NUL of their own; the string
    // adds one for c_str() below.
    const std::string text(*owned.Get(), GS::GetHandleSize(owned.Get()));
    try {
        KorvexUserData document;
        if (document.ReadFromMemory(text.c_str()) != 0 || !document.HasElementSynchronisation())
            return std::nullopt;
        return document.GetElementSynchronisation(GuidText(element));
    } catch (const std::exception& failure) {
        // A record that cannot be read (an id too long for it) ties nothing.
        DBPrintf("%s: %s: %s", "ReadSyncRecord", GuidText(element).c_str(), failure.what());
        return std::nullopt;
    }
}

} // namespace KorvexBase::Sync
