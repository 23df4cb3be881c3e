/*
 * Wires the resolver's platform hooks to the real machine. The HTTP fetch is looked up at each
 * call rather than when System() runs, so a client registered later still serves platforms made
 * earlier.
 */
#include "Network/ProxyPlatform.h"

#include <mutex>

#include "Network/DhcpQuery.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

std::mutex g_fetchLock;

ProxyPlatform::ScriptFetch& RegisteredFetch()
{
    // Created on first use, so registration also works during static initialisation.
    static ProxyPlatform::ScriptFetch fetch;
    return fetch;
}

} // namespace

void ProxyPlatform::SetDefaultScriptFetch(ScriptFetch fetch)
{
    std::lock_guard<std::mutex> lock(g_fetchLock);
    RegisteredFetch() = std::move(fetch);
}

ProxyPlatform ProxyPlatform::System()
{
    ProxyPlatform platform;
    platform.systemSettings = [] {
        return Platform::ReadSystemProxySettings(
            CUtils::WstringToStringUTF8(CUtils::GetProgramDataKorvexPath() + CUtils::GetPathSeparatorW() + L"system_proxy.ini"));
    };
    platform.dhcpOption = [](int option) { return QueryDhcpOption(option); };
    platform.computerDnsName = [] { return CUtils::GetComputerDnsName(); };
    platform.fetch = [](const std::string& url, int timeoutMs, std::wstring& body) {
        // Copied under the lock but called outside it: a slow fetch does not block registration,
        // and replacing the function cannot destroy the one running.
        ScriptFetch fetch;
        {
            std::lock_guard<std::mutex> lock(g_fetchLock);
            fetch = RegisteredFetch();
        }
        if (!fetch)
            throw KXIOException("No HTTP client to fetch the auto-config script");
        return fetch(url, timeoutMs, body);
    };
    platform.pac = PacEnvironment::System();
    return platform;
}
