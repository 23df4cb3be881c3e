/*
 * Supplies canned proxy settings, scripts and look-ups so that proxy resolution can run without
 * the machine's configuration or a network. The base class gives the answers, and each subclass
 * only passes a different script to its constructor.
 */
#include "Network/MockProxy.h"

namespace {

std::wstring PacFileScript(const std::wstring& network)
{
    return L"// Test script: intranet hosts go direct, one network through its own proxy.\n"
           L"function FindProxyForURL(url, host)\n"
           L"{\n"
           L"    // hosts of the intranet domain\n"
           L"    if (shExpMatch(host, '*.intranet.test')) {\n"
           L"        return 'DIRECT';\n"
           L"    }\n"
           L"    // the lab network\n"
           L"    if (isInNet(host, '"
        + network
        + L"', '255.255.255.0')) {\n"
          L"        return 'PROXY net.proxy.test:8080';\n"
          L"    }\n"
          L"    return 'PROXY other.proxy.test:8080; DIRECT';\n"
          L"}\n";
}

} // namespace

MockProxy::MockProxy(std::wstring script) : m_script(std::move(script))
{
}

MockProxy::~MockProxy() = default;

std::unique_ptr<Platform::SystemProxyConfig> MockProxy::GetWindowsConfig() const
{
    auto config = std::make_unique<Platform::SystemProxyConfig>();
    config->autoDetect = false;
    config->autoConfigUrl = L"test.pac";
    config->proxy = L"http=127.0.0.1:8888;https=127.0.0.1:8888";
    config->bypass = L"<-loopback>;";
    return config;
}

const std::wstring& MockProxy::GetProxyAutoconfigScript(std::vector<std::string>&, bool) const
{
    // Hands out the member itself, so the reference lives as long as this object; the URL list is
    // left as it came.
    return m_script;
}

Network::NetAddress MockProxy::DnsResolve(const std::string&) const
{
    const unsigned char address[] = {192, 168, 1, 200};
    return Network::NetAddress(address, Network::NetAddress::EIPv4, 0);
}

// The empty script is how a provider reports that there is none.
MockProxyNoPac::MockProxyNoPac() : MockProxy(std::wstring())
{
}

MockProxySimplePac::MockProxySimplePac()
    : MockProxy(L"function FindProxyForURL(url, host) { return 'PROXY simple.proxy.test:8080; DIRECT'; }")
{
}

MockProxyPacFile::MockProxyPacFile() : MockProxyPacFile(L"10.20.30.0")
{
}

MockProxyPacFile::MockProxyPacFile(const std::wstring& network) : MockProxy(PacFileScript(network))
{
}

MockProxyPacFileInNet::MockProxyPacFileInNet() : MockProxyPacFile(L"192.168.1.200")
{
}
