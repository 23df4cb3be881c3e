/*
 * Opens a tunnel through a SOCKS5 proxy on a socket that is already connected to it. Run sends the
 * greeting, reads the method the proxy chose, calls Login if that method asks for it, and then
 * Connect. The protocol fixes this order: each message goes out only after the previous one was
 * answered. A rejected login makes Run return false, while refusals and malformed or late answers
 * throw KXIOException.
 */
#include "Network/Socks5Handshake.h"

#include <mbedtls/platform_util.h>

#include "Network/CredentialCache.h"
#include "Network/Socket.h"
#include "Streams/Streams.h"
#include "Diagnostics/exceptions.h"

namespace {

constexpr unsigned char Version = 0x05;
constexpr unsigned char LoginVersion = 0x01;
constexpr unsigned char MethodNone = 0x00;
constexpr unsigned char MethodLogin = 0x02;
constexpr unsigned char AddressIPv4 = 0x01;
constexpr unsigned char AddressDomain = 0x03;
constexpr unsigned char AddressIPv6 = 0x04;

// Indexed by reply status minus 1: status 5 picks the fifth text, refused by the destination host.
const char* const ReplyTexts[] = {
    "General failure",
    "Connection not allowed by ruleset",
    "Network unreachable",
    "Host unreachable",
    "Connection refused by destination host",
    "TTL expired",
    "Command not supported / protocol error",
    "Address type not supported",
};

void Send(Network::Socket& socket, const std::string& bytes)
{
    socket.Send(bytes.data(), bytes.size());
}

void Wipe(std::string& secret)
{
    // Overwritten before clear, which alone would leave the characters in memory.
    if (!secret.empty())
        mbedtls_platform_zeroize(secret.data(), secret.size());
    secret.clear();
}

// Reads exactly `size` bytes of an answer within the answer time-out; false when
// the connection ended or the time passed first.
bool ReadAnswer(Network::Socket& socket, unsigned char* buffer, size_t size)
{
    return Streams::ReadExactly(socket.GetInputStream(), buffer, size, Socks5Handshake::AnswerTimeoutMs);
}

} // namespace

bool Socks5Handshake::Run(Network::Socket& socket, const std::string& server, int port,
    const std::wstring& resource, CredentialCache& credentials, WebAuthenticator& authenticator)
{
    // The login method is offered only for a proxy that the cache knows.
    if (credentials.HasEntry(resource))
        Send(socket, std::string{Version, 2, MethodLogin, MethodNone});
    else
        Send(socket, std::string{Version, 1, MethodNone});
    unsigned char answer[2];
    if (!ReadAnswer(socket, answer, sizeof answer) || answer[0] != Version)
        throw KXIOException(0, "Unexpected greetings response");
    if (answer[1] != MethodNone) {
        // A proxy that accepts none of the offered methods answers 0xFF, so that case ends here
        // too.
        if (answer[1] != MethodLogin)
            throw KXIOException(0, "Unsupported proxy server required authentication method");
        bool accepted = false;
        Login(socket, resource, credentials, authenticator, accepted);
        if (!accepted)
            return false;
    }
    Connect(socket, server, port);
    return true;
}

void Socks5Handshake::Login(Network::Socket& socket, const std::wstring& resource, CredentialCache& credentials,
    WebAuthenticator& authenticator, bool& accepted)
{
    int scheme = CredentialCache::ESchemeSocks5;
    std::string userName;
    std::string password;
    // Each length goes out as a single byte, so a name or password above 255 bytes cannot be sent
    // and is treated like missing credentials.
    if (!credentials.RequestCredentials(&authenticator, resource, scheme, true, L"", userName, password)
        || userName.size() > 255 || password.size() > 255) {
        Wipe(password);
        throw KXIOException(0, "Proxy authorization required");
    }
    // Name "ab" with password "xyz" becomes the bytes 01 02 'a' 'b' 03 'x' 'y' 'z'.
    std::string message;
    message += static_cast<char>(LoginVersion);
    message += static_cast<char>(userName.size());
    message += userName;
    message += static_cast<char>(password.size());
    message += password;
    Wipe(password);
    // The message holds a second copy of the password, so it is wiped even when sending throws.
    try {
        Send(socket, message);
    } catch (...) {
        Wipe(message);
        throw;
    }
    Wipe(message);
    unsigned char answer[2];
    if (!ReadAnswer(socket, answer, sizeof answer) || answer[0] != LoginVersion)
        throw KXIOException(0, "Unexpected authenticate server response");
    accepted = answer[1] == 0;
    if (!accepted)
        credentials.MarkRejected(resource);
}

void Socks5Handshake::Connect(Network::Socket& socket, const std::string& server, int port)
{
    if (server.size() > 255)
        throw KXIOException(0, ("Dns name too long: " + server).c_str());
    // Version, connect command, reserved byte, address type. The host goes out as a name, so the
    // proxy resolves it and not this machine.
    std::string request{Version, 0x01, 0x00, AddressDomain};
    request += static_cast<char>(server.size());
    request += server;
    // The port goes high byte first: 443 (0x01BB) is sent as 0x01, 0xBB.
    request += static_cast<char>((port >> 8) & 0xFF);
    request += static_cast<char>(port & 0xFF);
    Send(socket, request);

    // Only version and status are read first, so a refusal is reported by its status even if the
    // proxy sends nothing after it.
    unsigned char reply[2];
    if (!ReadAnswer(socket, reply, sizeof reply) || reply[0] != Version)
        throw KXIOException(0, "Unexpected proxy connect response");
    const unsigned char status = reply[1];
    if (status >= 1 && status <= 8)
        throw KXIOException(0, ReplyTexts[status - 1]);
    if (status != 0)
        throw KXIOException(status, "Unknown response statuts");
    // The rest of the reply (reserved byte, address type, bound address, port) is
    // consumed so that no byte of it reaches the tunnelled protocol.
    unsigned char head[2];
    if (!ReadAnswer(socket, head, sizeof head))
        throw KXIOException(0, "Unexpected proxy connect response");
    size_t addressLength = 0;
    if (head[1] == AddressIPv4) {
        addressLength = 4;
    } else if (head[1] == AddressIPv6) {
        addressLength = 16;
    } else if (head[1] == AddressDomain) {
        unsigned char length = 0;
        if (!ReadAnswer(socket, &length, 1))
            throw KXIOException(0, "Unexpected proxy connect response");
        addressLength = length;
    } else {
        throw KXIOException(0, "Unexpected proxy connect response");
    }
    // Has room for the longest case, a 255-byte name plus 2 port bytes = 257; an IPv4 address
    // needs 4 + 2 = 6.
    unsigned char rest[258];
    if (!ReadAnswer(socket, rest, addressLength + 2))
        throw KXIOException(0, "Unexpected proxy connect response");
}
