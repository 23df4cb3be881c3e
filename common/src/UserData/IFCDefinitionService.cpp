/*
 * Turns configuration values and encoded names into request addresses. Read starts from the
 * defaults and replaces a field only when the configuration gives a usable value for it.
 */
#include "UserData/IFCDefinitionService.h"

#include <algorithm>
#include <exception>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Library/utils.h"
#include "Network/URI.h"

namespace {

constexpr int MillisecondsPerSecond = 1000;
// Above this many seconds the milliseconds would not fit an int.
constexpr int LongestTimeoutSeconds = 24 * 60 * 60;

std::string WithoutFinalSlashes(std::string address)
{
    // The request paths begin with '/', so "host//" is cut to "host" to avoid a doubled slash.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

} // namespace

IFCDefinitionService IFCDefinitionService::Read()
{
    IFCDefinitionService service;
    // Fields are set one by one: if reading the time-out throws, an address already taken is kept
    // and the time-out stays at its default.
    try {
        Config config;
        ConfigImpl& store = config();
        const std::string address =
            CUtils::WstringToStringUTF8(CUtils::Trim(store.GetProperty(std::string(AddressKey)), L" \t\r\n"));
        if (!address.empty())
            service.address = WithoutFinalSlashes(address);
        const int seconds = store.GetIntProperty(TimeoutKey, DefaultTimeoutSeconds);
        // Capped before multiplying: 100000 seconds become 86400, thus 86400000 ms, which fits an
        // int; 0 keeps the default 60000 ms.
        if (seconds >= 1)
            service.timeoutMs = std::min(seconds, LongestTimeoutSeconds) * MillisecondsPerSecond;
    } catch (const std::exception&) {
        // No configuration yet: the defaults.
    }
    return service;
}

std::string IFCDefinitionService::SetListAddress() const
{
    return address + "/ifc/pset_list.php";
}

std::string IFCDefinitionService::PropertyListAddress(const std::wstring& setName) const
{
    return address + "/ifc/property_list.php?pset=" + URI::UrlEncode(setName);
}

std::string IFCDefinitionService::DefinitionAddress(const std::wstring& setName, const std::wstring& propertyName) const
{
    return address + "/ifc/property_def.php?pset=" + URI::UrlEncode(setName) + "&property="
        + URI::UrlEncode(propertyName);
}
