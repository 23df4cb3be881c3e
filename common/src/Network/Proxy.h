#pragma once
// The proxy resolver: through which proxies, in which order, a connection to a
// host is tried. The answer is an ordered list of candidates; an entry with an
// empty address stands for a direct connection.
//
// Modes: no proxy, the user's system settings, auto-discovery (an auto-config
// script found through DHCP or the WPAD names) and the explicit list of the
// configuration key "proxy". Resolved lists are cached per host until the next
// InitDefaultProxy. One resolver is shared by every thread that sends requests:
// resolutions, re-initialisation and the setters take the resolver's lock.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"
#include "Network/MProxyConfigProfider.h"
#include "Network/ProxyPlatform.h"
#include "Network/ProxySetting.h"

class DLLExport Proxy : public MProxyConfigProfider {
public:
    enum TProxyMode : int {
        EDirect = 0,
        ESystem = 1,
        EAutodetect = 2,
        ECustom = 3,
    };

    Proxy();
    // A resolver on a platform of the caller's (tests).
    explicit Proxy(ProxyPlatform platform);
    ~Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;

    // (Re)reads the keys "proxy" and "proxyBypass"; forgets the cache and the script.
    void InitDefaultProxy();
    // The candidates for one request. The HTTP client passes the server part as
    // host, server and address part as URL, and the resolver itself as provider.
    std::vector<ProxySetting> GetProxyForHost(std::string host, std::string url, const MProxyConfigProfider& provider);
    // The explicit list. Read it only while no other thread changes the resolver.
    const std::vector<ProxySetting>& GetProxySetting() const;
    // One explicit proxy: mode ECustom, no bypass entries; cached hosts stay.
    void SetProxy(const ProxySetting& setting);
    // Any mode but ECustom (KXException); empties the explicit list.
    void SetProxyMode(TProxyMode mode);

    std::unique_ptr<Platform::SystemProxyConfig> GetWindowsConfig() const override;
    const std::wstring& GetProxyAutoconfigScript(std::vector<std::string>& urls, bool autodiscover) const override;
    Network::NetAddress DnsResolve(const std::string& host) const override;

private:
    std::wstring FindAutoconfigScript(std::vector<std::string>& urls, bool autodiscover) const;

    std::vector<ProxySetting> proxies;
    std::vector<std::string> bypassList;
    std::map<std::string, std::vector<ProxySetting>> hostCache;
    TProxyMode mode = EDirect;
    mutable std::unique_ptr<std::wstring> autoConfigScript;

    ProxyPlatform m_platform;
    mutable MTUtils::Mutex m_lock;
};
