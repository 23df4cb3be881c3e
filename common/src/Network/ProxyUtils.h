#pragma once
// The static steps of a proxy resolution.
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Network/NetAddress.h"
#include "Network/PacEnvironment.h"
#include "Network/Proxy.h"
#include "Network/ProxySetting.h"
#include "Platform/SystemProxySettings.h"

class DLLExport ProxyUtils {
public:
    // Parses a proxy list (the key "proxy", or an auto-config answer such as
    // "PROXY a:1; SOCKS b:2; DIRECT") and appends its entries.
    static void ReadProxyConfig(const std::wstring& proxyList, std::vector<ProxySetting>& out);
    // Normalises host and URL in place (no query, host without scheme, path and
    // port) and returns the scheme, empty when there was none.
    static std::string RevaluateHostAndURLForProxyAndGetProtocol(std::string& host, std::string& url);
    // The entries of the system settings that serve the scheme; may switch the
    // mode to auto-discovery, replace the bypass list and add an auto-config URL.
    static std::vector<ProxySetting> GetFromSystemProxy(const Platform::SystemProxyConfig& config, std::string scheme,
        Proxy::TProxyMode& mode, std::vector<std::string>& bypassList, std::vector<std::string>& autoConfigUrls);
    // Runs the script's FindProxyForURL for the URL and host. An empty script or a
    // script error gives no entries and the mode ECustom; an answer empties the
    // bypass list.
    static std::vector<ProxySetting> GetAutodetectProxy(std::string host, std::string url, std::string scheme,
        const std::wstring& script, Proxy::TProxyMode& mode, std::vector<std::string>& bypassList,
        const PacEnvironment& environment = PacEnvironment::System());
    // Switches the mode to EDirect when the address is a bypass entry, or lies in
    // a local network and "<local>" is listed.
    static void GetDirectProxy(Network::NetAddress address, std::string scheme, Proxy::TProxyMode& mode,
        std::vector<std::string>& bypassList);
    // The WPAD script URLs of a computer's fully qualified DNS name, most
    // specific first.
    static std::vector<std::string> GetWpadCandidates(const std::string& computerDnsName);
};
