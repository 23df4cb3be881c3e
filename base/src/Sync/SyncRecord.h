#pragma once
// An element's synchronisation record as the base add-on keeps it in the
// element's user data (the "ElementSynchronisation" block), read for the
// element's own GUID text.
#include <optional>
#include <string>

#include "Api/ApiGuid.h"
#include "UserData/ElementSynchronisationInfo.h"

namespace KorvexBase::Sync {

// The host's text form of the GUID.
std::string GuidText(const API_Guid& guid);
// The GUID of a text; nullopt when the text is no GUID.
std::optional<API_Guid> GuidOf(const char* text);

// The record of the element; nullopt when the element cannot be read, has no
// user data of ours (or data of a newer version), no record with content, or a
// record that cannot be read (told to the debug output).
std::optional<ElementSynchronisationInfo> ReadSyncRecord(const API_Guid& element);

// The record targets the element it is stored on.
inline bool TargetsItself(const ElementSynchronisationInfo& record)
{
    return record.applies;
}

} // namespace KorvexBase::Sync
