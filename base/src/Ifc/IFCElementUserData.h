#pragma once
// The view over an element's "IFCProperties" data block: its unique properties
// are the flags of the element's IFC properties (1: the property comes from the
// element's composite, 0: the user took it over), keyed by FlagKey.
#include <string>

#include "UserData/KorvexXMLProperties.h"

namespace KorvexBase {

class IFCElementUserData : public KorvexXMLProperties {
public:
    explicit IFCElementUserData(TiXmlNode& block) : KorvexXMLProperties(block) {}
    ~IFCElementUserData() override;
    IFCElementUserData(const IFCElementUserData&) = delete;
    IFCElementUserData& operator=(const IFCElementUserData&) = delete;

    // Property set name, "::", property name, made a valid element name (UTF-8).
    static std::string FlagKey(const std::wstring& setName, const std::wstring& propertyName);
};

} // namespace KorvexBase
