#pragma once
// The host's GUID value. Its text form is the host's: 36 characters, upper-case
// hexadecimal, "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"; parsing also accepts lower
// case and surrounding braces. New GUIDs come from the secure random source.
#include <string>

#include "Api/ApiGuid.h"
#include "GS/HostLibsExport.h"
#include "GS/UniString.h"

namespace GS {

class KXHostLibsExport Guid {
public:
    Guid() = default;
    explicit Guid(const API_Guid& guid) : m_guid(guid) {}

    // A random (version 4) GUID.
    static Guid Generate();
    // Answers false and leaves the GUID unchanged when the text is no GUID.
    bool ConvertFromString(const std::string& text);
    bool ConvertFromString(const UniString& text) { return ConvertFromString(text.ToUtf8()); }

    std::string ToString() const;
    UniString ToUniString() const { return UniString::FromUtf8(ToString()); }
    bool IsNull() const { return m_guid == API_Guid{}; }
    const API_Guid& ToAPIGuid() const { return m_guid; }

    bool operator==(const Guid& other) const = default;
    auto operator<=>(const Guid& other) const = default;

private:
    API_Guid m_guid;
};

} // namespace GS
