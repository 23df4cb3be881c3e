#pragma once
// The IFC property-set list service of the maker: where it answers, how long one
// of its answers may take, and the addresses of its three requests. Read from the
// configuration:
//
//   ifc_definitions_url              the service's base address, which the paths
//                                    of the requests follow; https by default, so
//                                    the definitions come from a verified server
//                                    (plain http only when the address says so)
//   ifc_definitions_timeout_seconds  the longest one request may take as a whole
//                                    (connecting, sending, the whole answer,
//                                    however slowly it comes); values below 1
//                                    give the default, longer ones than a day a
//                                    day
//
// Set and property names go into the query percent-encoded (the UTF-8 bytes of
// the name; letters, digits and "-._~" as they are), so that "&", "#", "+" or a
// blank in a name never changes the request.
#include <string>

struct IFCDefinitionService {
    static constexpr const char* AddressKey = "ifc_definitions_url";
    static constexpr const char* TimeoutKey = "ifc_definitions_timeout_seconds";
    static constexpr const char* DefaultAddress = "https://services.korvex.cz";
    // The HTTP client's own default for one wait, here for the whole request.
    static constexpr int DefaultTimeoutSeconds = 60;

    // Without its final '/'.
    std::string address = DefaultAddress;
    int timeoutMs = DefaultTimeoutSeconds * 1000;

    // The current configuration's values; the defaults where there is none.
    static IFCDefinitionService Read();

    // "/ifc/pset_list.php" after the base address.
    std::string SetListAddress() const;
    // "/ifc/property_list.php?pset=" and the encoded set name.
    std::string PropertyListAddress(const std::wstring& setName) const;
    // "/ifc/property_def.php?pset=", the encoded set name, "&property=" and the
    // encoded property name.
    std::string DefinitionAddress(const std::wstring& setName, const std::wstring& propertyName) const;
};
