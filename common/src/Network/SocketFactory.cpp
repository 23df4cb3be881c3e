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

namespace {

// The process's factory with its proxy settings read.
struct DefaultFactory {
    DefaultFactory()
    {
        // Auto-config scripts of the proxy settings are fetched with this client.
        ProxyPlatform::SetDefaultScriptFetch(&HTTPConnector::FetchAutoconfigScript);
        factory.GetProxy().InitDefaultProxy();
    }
    DefaultSocketFactory factory;
};

} // namespace

SocketFactory& SocketFactory::GetDefault()
{
    // Ends with the library, as the cookie store does: a host that unloads the
    // add-on gets the pooled connections closed and their memory back. Every
    // thread that connects is joined before the library goes.
    static DefaultFactory instance;
    return instance.factory;
}
