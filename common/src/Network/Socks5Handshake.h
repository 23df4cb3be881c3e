#pragma once
// The SOCKS5 handshake (greeting, optional user-name login, connect request) on a
// socket connected to the proxy. Every answer is read by its structure, each
// within AnswerTimeoutMs.
#include <string>

#include "Library/DLLExport.h"

class CredentialCache;
class WebAuthenticator;
namespace Network {
class Socket;
}

class DLLExport Socks5Handshake {
public:
    static constexpr int AnswerTimeoutMs = 5000;

    // True when the proxy connected the socket to server:port; false when it
    // rejected the cached login (ask again on a new connection).
    static bool Run(Network::Socket& socket, const std::string& server, int port, const std::wstring& resource,
        CredentialCache& credentials, WebAuthenticator& authenticator);

private:
    static void Login(Network::Socket& socket, const std::wstring& resource, CredentialCache& credentials,
        WebAuthenticator& authenticator, bool& accepted);
    static void Connect(Network::Socket& socket, const std::string& server, int port);
};
