#pragma once
// Opening a new client connection: the proxy candidates of the target are tried
// in order (directly, through an HTTP proxy's CONNECT tunnel or through a SOCKS5
// proxy) until one gives a connected socket; https targets then get their TLS
// handshake. A proxy that asks for new credentials is tried at most four times
// in a row.
#include <string>

#include "Library/DLLExport.h"

class CredentialCache;
class Proxy;
class URI;
class WebAuthenticator;
namespace Network {
class Socket;
}

class DLLExport ProxyTraversal {
public:
    // A new connected socket for the target (the caller owns it). Errors of every
    // candidate but the last are absorbed; the last one's reaches the caller.
    // timeoutMs bounds connecting, each wait for a proxy's answer and the TLS
    // handshake (0: no limit).
    static Network::Socket* OpenConnection(const URI& target, Proxy& proxy, WebAuthenticator& authenticator,
        CredentialCache& credentials, int timeoutMs);

    // The target's port, or the protocol's default (80, 443).
    static int TargetPort(const URI& target);
};
