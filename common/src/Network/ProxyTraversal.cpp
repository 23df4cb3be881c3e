/*
 * Turns a target into a connected socket by walking through the resolver's candidate list. Each
 * attempt gets a fresh socket; a refused proxy is repeated while its attempts last, and an error
 * moves on to the next candidate. The loop ends with a socket or with the list used up, and only
 * then is TLS started for https, with the target itself rather than the proxy.
 */
#include "Network/ProxyTraversal.h"

#include <memory>
#include <vector>

#include "Config/KXLogger.h"
#include "Network/CredentialCache.h"
#include "Network/HTTPProxyTunnel.h"
#include "Network/Proxy.h"
#include "Network/ProxySetting.h"
#include "Network/Socket.h"
#include "Network/Socks5Handshake.h"
#include "Network/URI.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

// Attempts on one proxy after the first, while it keeps asking for new credentials.
constexpr int RetriesPerCandidate = 3;

// "host:port" split at the first colon; the port is -1 without one.
void SplitAddress(const std::string& address, std::string& host, int& port)
{
    // "gate:8080" gives "gate" and 8080. Without a colon the whole text is the host, and
    // OpenConnection refuses the port -1.
    size_t colon = address.find(':');
    host = address.substr(0, colon);
    port = -1;
    if (colon != std::string::npos)
        port = static_cast<int>(CUtils::ToLongLong(address.substr(colon + 1).c_str(), 10, -1));
}

} // namespace

int ProxyTraversal::TargetPort(const URI& target)
{
    if (target.GetPort() != -1)
        return target.GetPort();
    std::string protocol = CUtils::WstringToStringUTF8(target.GetProtocol());
    if (protocol == "https")
        return 443;
    if (protocol == "http")
        return 80;
    throw KXException("Unknown protocol: '" + protocol + "'. And no port specified");
}

Network::Socket* ProxyTraversal::OpenConnection(const URI& target, Proxy& proxy, WebAuthenticator& authenticator,
    CredentialCache& credentials, int timeoutMs)
{
    const int port = TargetPort(target);
    const std::string protocol = CUtils::WstringToStringUTF8(target.GetProtocol());
    const std::string server = CUtils::WstringToStringUTF8(target.GetServer());
    const std::string hostPart = target.SerializeServerPart();
    // The resolver is passed as its own provider, so system settings, script and look-ups come
    // from its platform.
    const std::vector<ProxySetting> candidates =
        proxy.GetProxyForHost(hostPart, hostPart + target.SerializeAddressPart(), proxy);

    std::unique_ptr<Network::Socket> socket;
    int counter = RetriesPerCandidate;
    for (size_t index = 0; index < candidates.size() && !socket;) {
        const ProxySetting& candidate = candidates[index];
        const bool last = index + 1 == candidates.size();
        // Entries from an auto-config script arrive unfiltered by scheme, so one meant for another
        // protocol has to be skipped here.
        if (!candidate.protocol.empty() && candidate.protocol != protocol) {
            ++index;
            continue;
        }
        socket = std::make_unique<Network::Socket>();
        socket->SetTimeout(timeoutMs);
        // Counts the attempts on this candidate: the counter goes 3, 2, 1, 0, -1, and the refusal
        // that finds it at -1 is the fourth, which moves on.
        --counter;
        try {
            if (candidate.address.empty()) {
                socket->Connect(server.c_str(), port);
                // Leaves the loop with the socket still set, which marks success.
                break;
            }
            std::string proxyHost;
            int proxyPort = -1;
            SplitAddress(candidate.address, proxyHost, proxyPort);
            if (proxyPort <= 0 || proxyPort > 65535)
                throw KXIOException(0, ("Proxy address without a usable port: " + candidate.address).c_str());
            socket->Connect(proxyHost.c_str(), proxyPort);
            const std::wstring resource = CUtils::StringUTF8ToWstring(candidate.address);
            bool opened = candidate.socks
                ? Socks5Handshake::Run(*socket, server, port, resource, credentials, authenticator)
                : HTTPProxyTunnel::Establish(*socket, server, port, resource, credentials, authenticator, timeoutMs);
            if (opened)
                break;
            // New credentials are cached: the same proxy again, four times at most.
            socket.reset();
            if (counter < 0) {
                counter = RetriesPerCandidate;
                ++index;
            }
        } catch (const KXException& error) {
            socket.reset();
            // Rethrows the original error, so the caller sees why the final candidate failed
            // instead of the general 407 below.
            if (last)
                throw;
            KX_LOG(false, "Proxy candidate {0} failed: {1}", candidate.address.empty() ? "direct" : candidate.address,
                error.what());
            counter = RetriesPerCandidate;
            ++index;
        }
    }
    // No socket is left when the final proxy refused four times or no entry suited the protocol.
    if (!socket)
        throw KXIOException(407, "Proxy authentization failed");
    // Runs outside the loop: a failed handshake is not retried through another candidate, and the
    // unique_ptr closes the attempt by destroying the socket.
    if (protocol == "https")
        socket->PerformSSLHandshake(server.c_str(), port);
    return socket.release();
}
