#pragma once
// Where every client connection of the system comes from. The default factory is
// the process-wide keep-alive pool (DefaultSocketFactory).
#include <string>

#include "Library/DLLExport.h"

class Proxy;
class WebAuthenticator;
namespace Network {
class Socket;
}

class DLLExport SocketFactory {
public:
    // The time-out of connecting, proxy handshakes and TLS when the caller names none.
    static constexpr int DefaultTimeoutMs = 60000;

    virtual ~SocketFactory();

    // A connected (for https: TLS-secured) socket for the URL; port -1 keeps the
    // URL's port; a null proxy means the factory's proxy configuration, a null
    // authenticator the factory's own. timeoutMs bounds connecting, each wait for
    // a proxy's answer and the TLS handshake (0: no limit). The caller hands the
    // socket back with ReleaseConnection.
    virtual Network::Socket* GetConnection(const std::string& url, int port, Proxy* proxy,
        WebAuthenticator* authenticator, int timeoutMs) = 0;
    // The same with the URL's port and the default time-out.
    virtual Network::Socket* GetConnection(const std::string& url, Proxy* proxy, WebAuthenticator* authenticator);
    // Hands a connection back: kept for keepAliveSeconds when above 0 and the
    // connection is still open, else closed and deleted.
    virtual void ReleaseConnection(Network::Socket* socket, int keepAliveSeconds) = 0;
    virtual Proxy& GetProxy() = 0;
    // True when the connection had been handed out before and kept idle since, so
    // the server may have closed it meanwhile.
    virtual bool IsReusedConnection(const Network::Socket* socket);

    // The process-wide DefaultSocketFactory, built on first use; its proxy
    // configuration is read then, once per process.
    static SocketFactory& GetDefault();
};
