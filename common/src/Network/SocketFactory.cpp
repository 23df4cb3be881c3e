#include "Network/SocketFactory.h"

#include "Network/DefaultSocketFactory.h"
#include "Network/HTTPConnector.h"
#include "Network/Proxy.h"
#include "Network/ProxyPlatform.h"

SocketFactory::~SocketFactory() = default;

Network::Socket* SocketFactory::GetConnection(const std::string& url, Proxy* proxy, WebAuthenticator* authenticator)
{
    return GetConnection(url, -1, proxy, authenticator, DefaultTimeoutMs);
}

bool SocketFactory::IsReusedConnection(const Network::Socket* /*socket*/)
{
    return false;
}

SocketFactory& SocketFactory::GetDefault()
{
    // Built once and never destroyed: connectors on other threads may still hand
    // connections back while the process ends.
    static DefaultSocketFactory* const factory = [] {
        // Auto-config scripts of the proxy settings are fetched with this client.
        ProxyPlatform::SetDefaultScriptFetch(&HTTPConnector::FetchAutoconfigScript);
        auto* created = new DefaultSocketFactory();
        created->GetProxy().InitDefaultProxy();
        return created;
    }();
    return *factory;
}
