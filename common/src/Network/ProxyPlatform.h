#pragma once
// What a proxy resolver asks of the machine besides its provider: the system
// proxy settings, the DHCP option query, the computer's DNS name for the WPAD
// names, the fetch of auto-config scripts over HTTP, and the name look-ups, local
// addresses and clock of auto-config scripts. Tests give their own.
#include <functional>
#include <memory>
#include <string>

#include "Library/DLLExport.h"
#include "Network/PacEnvironment.h"
#include "Platform/SystemProxySettings.h"

struct DLLExport ProxyPlatform {
    // Fetches a URL directly (never through a proxy) within the time-out; the
    // response code, with the body in `body`. Throws on a failed connection.
    using ScriptFetch = std::function<int(const std::string& url, int timeoutMs, std::wstring& body)>;

    std::function<std::unique_ptr<Platform::SystemProxyConfig>()> systemSettings;
    std::function<std::string(int option)> dhcpOption;
    std::function<std::string()> computerDnsName;
    ScriptFetch fetch;
    PacEnvironment pac;

    // The machine's: the settings file "system_proxy.ini" in the maker's data
    // folder, QueryDhcpOption, the computer's DNS name, the registered fetch.
    static ProxyPlatform System();

    // The HTTP client registers how scripts are fetched; until then every fetch
    // fails and the search moves on.
    static void SetDefaultScriptFetch(ScriptFetch fetch);
};
