#pragma once
// What the proxy resolver reads from the platform: the user's system proxy
// settings, the auto-config script and name look-ups. Proxy implements it for the
// machine; the MockProxy doubles replace it in tests.
#include <memory>
#include <string>
#include <vector>

#include "Network/NetAddress.h"
#include "Platform/SystemProxySettings.h"

class MProxyConfigProfider {
public:
    // The user's system proxy settings; null when none can be had (the resolution
    // then turns to auto-discovery).
    virtual std::unique_ptr<Platform::SystemProxyConfig> GetWindowsConfig() const = 0;
    // The auto-config script, empty when there is none, searched for at the given
    // URLs (and, with `autodiscover`, at the discovered ones, which are appended).
    // The reference stays valid as long as the provider lives.
    virtual const std::wstring& GetProxyAutoconfigScript(std::vector<std::string>& urls, bool autodiscover) const = 0;
    // The first IPv4 address of the host; unset when it does not resolve.
    virtual Network::NetAddress DnsResolve(const std::string& host) const = 0;

protected:
    ~MProxyConfigProfider() = default;
};
