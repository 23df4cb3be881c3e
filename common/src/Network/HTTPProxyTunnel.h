#pragma once
// The CONNECT tunnel through an HTTP proxy, with Basic proxy logins from the
// credential cache. NTLM challenges are recognised but not answered.
#include <string>

#include "Library/DLLExport.h"

class CredentialCache;
class HTTPHeaders;
class WebAuthenticator;
namespace Network {
class Socket;
}

class DLLExport HTTPProxyTunnel {
public:
    // Asks the proxy on the connected socket for a tunnel to server:port. True when
    // it stands; false when the proxy asked for a login and new credentials are
    // cached (try again on a new connection). The answer's head is bounded as
    // the HTTP client bounds a response's: the server's head limit, and timeoutMs
    // for each receive and for the whole head (0: no limit).
    static bool Establish(Network::Socket& socket, const std::string& server, int port, const std::wstring& resource,
        CredentialCache& credentials, WebAuthenticator& authenticator, int timeoutMs);

    // One Proxy-Authenticate value: true with the scheme (Basic 257, NTLM 258) and
    // the realm when it names one of them.
    static bool ParseProxyAuthenticate(const std::string& value, int& scheme, std::wstring& realm);

    // The challenge to answer among all Proxy-Authenticate values: Basic when any
    // offers it, else the first one understood.
    static bool ChooseChallenge(const HTTPHeaders& answer, int& scheme, std::wstring& realm);

private:
    // Credentials for the resource in the scheme, as a Basic header value.
    static bool RequestLogin(CredentialCache& credentials, WebAuthenticator& authenticator,
        const std::wstring& resource, int scheme, const std::wstring& realm, std::string& headerValue);
};
