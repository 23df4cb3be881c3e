#pragma once
// Test doubles of the resolver's provider, exported for test programs (nothing in
// the library uses them). Each answers fixed system settings ("test.pac" as the
// auto-config URL, 127.0.0.1:8888 for http and https, the bypass text
// "<-loopback>;"), resolves every name to 192.168.1.200 and answers its built-in
// script whatever it is asked. The subclasses differ only in that script.
#include <string>

#include "Library/DLLExport.h"
#include "Network/MProxyConfigProfider.h"

class DLLExport MockProxy : public MProxyConfigProfider {
public:
    explicit MockProxy(std::wstring script);
    virtual ~MockProxy();

    std::unique_ptr<Platform::SystemProxyConfig> GetWindowsConfig() const override;
    const std::wstring& GetProxyAutoconfigScript(std::vector<std::string>& urls, bool autodiscover) const override;
    Network::NetAddress DnsResolve(const std::string& host) const override;

private:
    std::wstring m_script;
};

// No script.
class DLLExport MockProxyNoPac : public MockProxy {
public:
    MockProxyNoPac();
};

// Always "PROXY simple.proxy.test:8080; DIRECT".
class DLLExport MockProxySimplePac : public MockProxy {
public:
    MockProxySimplePac();
};

// DIRECT for hosts under ".intranet.test"; "PROXY net.proxy.test:8080" for hosts
// in 10.20.30.0/24; otherwise "PROXY other.proxy.test:8080; DIRECT".
class DLLExport MockProxyPacFile : public MockProxy {
public:
    MockProxyPacFile();

protected:
    // The same script with another network for the isInNet test.
    explicit MockProxyPacFile(const std::wstring& network);
};

// MockProxyPacFile's script with the network 192.168.1.200/24.
class DLLExport MockProxyPacFileInNet : public MockProxyPacFile {
public:
    MockProxyPacFileInNet();
};
