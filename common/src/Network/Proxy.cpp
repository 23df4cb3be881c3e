/*
 * Resolves a host to its proxy candidates and remembers the list under the bare host name.
 * GetProxyForHost starts from the configured mode, lets the system settings, the auto-config
 * script and the bypass list change a working copy of it, and then adds or drops candidates by the
 * mode that results. The script is searched for on first need and kept beside the host cache until
 * InitDefaultProxy drops both. When the resolver is its own provider, GetProxyAutoconfigScript
 * takes the lock a second time on the same thread, so the mutex must allow re-entry.
 */
#include "Network/Proxy.h"

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "MTUtils/LockedSection.h"
#include "Network/ProxyUtils.h"
#include "Text/SecretRedaction.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

constexpr int kAutoConfigUrlOption = 252;
constexpr int kScriptFetchTimeoutMs = 5000;

bool StartsWithFileScheme(const std::string& url)
{
    return CUtils::ToLowerCase(url.substr(0, 7)) == "file://";
}

} // namespace

Proxy::Proxy() : Proxy(ProxyPlatform::System())
{
}

Proxy::Proxy(ProxyPlatform platform) : m_platform(std::move(platform))
{
}

Proxy::~Proxy() = default;

void Proxy::InitDefaultProxy()
{
    MTUtils::LockedSection lock(m_lock);
    KX_LOG_SCOPE("Proxy::InitDefaultProxy");
    bypassList.clear();
    proxies.clear();
    hostCache.clear();
    autoConfigScript.reset();

    Config config;
    const std::wstring proxy = CUtils::Trim(config->GetProperty("proxy"), L" \r\n\t");
    KX_LOG(false, "Proxy::InitDefaultProxy - proxy obtained");
    if (proxy == L"auto" || proxy == L"autodetect") {
        mode = EAutodetect;
    } else if (proxy == L"direct" || proxy == L"none") {
        mode = EDirect;
    } else if (proxy.empty() || proxy == L"system") {
        mode = ESystem;
    } else {
        // ReadProxyConfig appends, so the list has to be emptied first, as above. "gate:8080;
        // direct" gives two candidates: the proxy, then a direct connection.
        ProxyUtils::ReadProxyConfig(proxy, proxies);
        mode = ECustom;
    }
    const std::wstring bypass = config->GetProperty("proxyBypass");
    KX_LOG(false, "Proxy::InitDefaultProxy - bypass obtained");
    bypassList = CUtils::Split(CUtils::WstringToStringUTF8(bypass), ';', true, true);
}

std::vector<ProxySetting> Proxy::GetProxyForHost(std::string host, std::string url, const MProxyConfigProfider& provider)
{
    MTUtils::LockedSection lock(m_lock);
    // The helpers below change the mode and the bypass list by reference. They work on copies, so
    // that one host's outcome does not alter the settings for the next host.
    std::vector<std::string> bypass = bypassList;
    TProxyMode workingMode = mode;
    const std::string scheme = ProxyUtils::RevaluateHostAndURLForProxyAndGetProtocol(host, url);
    if (host.empty() && url.empty())
        return {};
    const auto cached = hostCache.find(host);
    if (cached != hostCache.end())
        return cached->second;

    std::vector<ProxySetting> result;
    try {
        std::vector<std::string> autoConfigUrls;
        if (workingMode == ESystem) {
            KX_LOG_SCOPE("Fetching proxy config from system");
            const std::unique_ptr<Platform::SystemProxyConfig> config = provider.GetWindowsConfig();
            // Without system settings the resolver falls back to discovery through DHCP and the
            // WPAD names.
            if (!config)
                workingMode = EAutodetect;
            else
                result = ProxyUtils::GetFromSystemProxy(*config, scheme, workingMode, bypass, autoConfigUrls);
        }
        if (workingMode == EAutodetect || !autoConfigUrls.empty()) {
            KX_LOG_SCOPE("Autodetecting proxy");
            // With the resolver as provider this reference points into autoConfigScript; the lock
            // held here keeps another thread's InitDefaultProxy from freeing the text while the
            // script runs.
            const std::wstring& script = provider.GetProxyAutoconfigScript(autoConfigUrls, workingMode == EAutodetect);
            const std::vector<ProxySetting> answer =
                ProxyUtils::GetAutodetectProxy(host, url, scheme, script, workingMode, bypass, m_platform.pac);
            // Proxies from the system settings stay ahead of the script's answers.
            result.insert(result.end(), answer.begin(), answer.end());
        }
        // A script that ran has emptied the bypass list, so this look-up is made only when bypass
        // entries still count. A match turns the working mode into EDirect.
        if (workingMode != EDirect && !bypass.empty()) {
            KX_LOG_SCOPE("Proxy resolving DNS");
            const Network::NetAddress address = provider.DnsResolve(host);
            if (address.IsValid())
                ProxyUtils::GetDirectProxy(address, scheme, workingMode, bypass);
        }
        // Also reached when the script was missing or failed, since GetAutodetectProxy then sets
        // ECustom; candidates already taken from the system settings are kept.
        if (workingMode == ECustom) {
            for (const ProxySetting& setting : proxies) {
                if (setting.protocol.empty() || setting.protocol == scheme)
                    result.push_back(setting);
            }
        } else if (workingMode == EDirect) {
            // A bypass match outranks every candidate collected so far.
            result.clear();
        }
    } catch (const std::exception& e) {
        // A failure does not reach the caller: candidates gathered before it are kept, and an
        // empty list becomes one direct entry below.
        KX_LOG(true, "Proxy::GetProxyForHost failed: {0}", e.what());
    }
    if (result.empty())
        result.push_back(ProxySetting());
    hostCache[host] = result;
    return result;
}

const std::vector<ProxySetting>& Proxy::GetProxySetting() const
{
    return proxies;
}

void Proxy::SetProxy(const ProxySetting& setting)
{
    MTUtils::LockedSection lock(m_lock);
    proxies.assign(1, setting);
    mode = ECustom;
    bypassList.clear();
}

void Proxy::SetProxyMode(TProxyMode newMode)
{
    // The mode alone would leave ECustom without a proxy address.
    if (newMode == ECustom)
        throw KXException(std::string("Custom proxy is set via SetProxy with parameters"));
    MTUtils::LockedSection lock(m_lock);
    proxies.clear();
    mode = newMode;
}

std::unique_ptr<Platform::SystemProxyConfig> Proxy::GetWindowsConfig() const
{
    return m_platform.systemSettings ? m_platform.systemSettings() : nullptr;
}

const std::wstring& Proxy::GetProxyAutoconfigScript(std::vector<std::string>& urls, bool autodiscover) const
{
    MTUtils::LockedSection lock(m_lock);
    // Only the first call searches; later calls ignore their URLs. An empty text is stored as
    // well, so a search without success is not repeated for each new host.
    if (!autoConfigScript)
        autoConfigScript = std::make_unique<std::wstring>(FindAutoconfigScript(urls, autodiscover));
    return *autoConfigScript;
}

std::wstring Proxy::FindAutoconfigScript(std::vector<std::string>& urls, bool autodiscover) const
{
    if (autodiscover) {
        try {
            const std::string fromDhcp = m_platform.dhcpOption ? m_platform.dhcpOption(kAutoConfigUrlOption) : std::string();
            // A script file on this machine may be named only by the user's own
            // settings, never by the network.
            if (StartsWithFileScheme(fromDhcp))
                KX_LOG(true, "Proxy: ignoring the auto-config file named by DHCP: {0}", RedactSecrets(fromDhcp));
            else if (!fromDhcp.empty())
                urls.push_back(fromDhcp);
        } catch (const std::exception& e) {
            KX_LOG(false, "Proxy: DHCP query failed: {0}", e.what());
        }
        const std::string dnsName = m_platform.computerDnsName ? m_platform.computerDnsName() : std::string();
        // Discovered URLs go behind those the caller passed in, which are therefore tried first.
        for (const std::string& candidate : ProxyUtils::GetWpadCandidates(dnsName))
            urls.push_back(candidate);
    }
    for (const std::string& url : urls) {
        try {
            if (StartsWithFileScheme(url)) {
                const std::wstring text = CUtils::LoadFileToWString(CUtils::StringUTF8ToWstring(url.substr(7)));
                if (!text.empty())
                    return text;
                continue;
            }
            if (!m_platform.fetch)
                continue;
            std::wstring body;
            // A 200 answer ends the search; another code or an exception moves on to the next URL.
            if (m_platform.fetch(url, kScriptFetchTimeoutMs, body) == 200)
                return body;
        } catch (const std::exception& e) {
            KX_LOG(false, "Proxy: auto-config script not read from {0}: {1}", RedactSecrets(url), e.what());
        }
    }
    return std::wstring();
}

// Picks the first IPv4 address. Without one the result is invalid, and GetProxyForHost skips its
// check of the address against the bypass list.
Network::NetAddress Proxy::DnsResolve(const std::string& host) const
{
    if (!m_platform.pac.lookup)
        return Network::NetAddress();
    for (const Network::NetAddress& address : m_platform.pac.lookup(host)) {
        if (address.GetType() == Network::NetAddress::EIPv4)
            return address;
    }
    return Network::NetAddress();
}
