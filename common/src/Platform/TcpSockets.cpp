#include "Platform/TcpSockets.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>

#include "MTUtils/Deadline.h"

namespace Platform {
namespace {

// What a wait came to.
enum class Waited { Ready, TimedOut, Failed, Stopped };

// Waits for the events: Ready when they came (or the descriptor failed, or a
// signal interrupted the wait), Stopped when the stop descriptor (if any) reads
// as ready, also when the events came too.
Waited WaitFor(int descriptor, short events, int timeoutMs, int stopDescriptor)
{
    pollfd entries[2] = {{descriptor, events, 0}, {stopDescriptor, POLLIN, 0}};
    const nfds_t count = stopDescriptor >= 0 ? 2 : 1;
    int result = poll(entries, count, timeoutMs > 0 ? timeoutMs : -1);
    if (result < 0)
        return errno == EINTR ? Waited::Ready : Waited::Failed;
    if (count == 2 && entries[1].revents != 0)
        return Waited::Stopped;
    return result == 0 ? Waited::TimedOut : Waited::Ready;
}

// Whether the stop descriptor (if any) reads as ready; does not wait.
bool IsStopped(int stopDescriptor)
{
    pollfd entry{stopDescriptor, POLLIN, 0};
    return stopDescriptor >= 0 && poll(&entry, 1, 0) > 0;
}

// Whether a connect under way has its answer (connected, or failed); does not wait.
bool HasAnswered(int descriptor)
{
    pollfd entry{descriptor, POLLOUT, 0};
    return poll(&entry, 1, 0) > 0;
}

// The result of a wait that did not end Ready: `failed` when it failed.
int WaitFailure(Waited waited, int failed)
{
    if (waited == Waited::Stopped)
        return TcpStopped;
    return waited == Waited::TimedOut ? MBEDTLS_ERR_SSL_TIMEOUT : failed;
}

bool IsTemporary(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

Network::NetAddress AddressOf(const sockaddr_storage& storage, bool withPort)
{
    if (storage.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(storage);
        return Network::NetAddress(&in6.sin6_addr, Network::NetAddress::EIPv6, withPort ? ntohs(in6.sin6_port) : 0);
    }
    const auto& in = reinterpret_cast<const sockaddr_in&>(storage);
    return Network::NetAddress(&in.sin_addr, Network::NetAddress::EIPv4, withPort ? ntohs(in.sin_port) : 0);
}

// Switches Nagle's algorithm off: requests, answers and TLS handshake records are
// written whole, and holding back the last part of one until the peer's delayed
// acknowledgement comes costs up to 40 ms per exchange.
void SetNoDelay(int descriptor)
{
    int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// Finishes a non-blocking connect within the time left; 0 when connected.
int FinishConnect(int descriptor, const MTUtils::Deadline& deadline, int stopDescriptor)
{
    while (true) {
        int waitMs = 0;
        if (!deadline.Bound(waitMs))
            return MBEDTLS_ERR_SSL_TIMEOUT;
        const Waited waited = WaitFor(descriptor, POLLOUT, waitMs, stopDescriptor);
        // The peer's answer that came with the stop (a refusal) is the answer:
        // nothing more is waited for, so no peer holds the stop off this way.
        if (waited != Waited::Ready && !(waited == Waited::Stopped && HasAnswered(descriptor)))
            return WaitFailure(waited, MBEDTLS_ERR_NET_CONNECT_FAILED);
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return MBEDTLS_ERR_NET_CONNECT_FAILED;
        return 0;
    }
}

int ListenOn(const sockaddr* address, socklen_t length, bool dualStack, int backlog, int& failure)
{
    int descriptor = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (descriptor < 0) {
        failure = MBEDTLS_ERR_NET_SOCKET_FAILED;
        return -1;
    }
    int on = 1;
    int off = 0;
    setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (address->sa_family == AF_INET6)
        setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, dualStack ? &off : &on, sizeof(int));
    if (bind(descriptor, address, length) != 0) {
        failure = MBEDTLS_ERR_NET_BIND_FAILED;
        close(descriptor);
        return -1;
    }
    if (listen(descriptor, backlog > 0 ? backlog : SOMAXCONN) != 0) {
        failure = MBEDTLS_ERR_NET_LISTEN_FAILED;
        close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

int TcpConnect(const char* host, int port, int timeoutMs, int stopDescriptor)
{
    const std::string portText = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (host == nullptr || getaddrinfo(host, portText.c_str(), &hints, &list) != 0 || list == nullptr)
        return MBEDTLS_ERR_NET_UNKNOWN_HOST;

    const MTUtils::Deadline deadline = MTUtils::Deadline::In(timeoutMs);
    int result = MBEDTLS_ERR_NET_UNKNOWN_HOST;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        int descriptor = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry->ai_protocol);
        if (descriptor < 0) {
            result = MBEDTLS_ERR_NET_SOCKET_FAILED;
            continue;
        }
        int connected = connect(descriptor, entry->ai_addr, entry->ai_addrlen);
        if (connected != 0)
            connected = errno == EINPROGRESS ? FinishConnect(descriptor, deadline, stopDescriptor)
                                             : MBEDTLS_ERR_NET_CONNECT_FAILED;
        if (connected == 0) {
            SetNoDelay(descriptor);
            result = descriptor;
            break;
        }
        close(descriptor);
        result = connected;
        if (connected == MBEDTLS_ERR_SSL_TIMEOUT || connected == TcpStopped)
            break; // no time left for further addresses, or no more wanted
        if (entry->ai_next != nullptr && IsStopped(stopDescriptor)) {
            result = TcpStopped; // the stop leaves the further addresses untried
            break;
        }
    }
    freeaddrinfo(list);
    return result;
}

int TcpListen(const char* address, int port, int backlog)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<uint16_t>(port));
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(static_cast<uint16_t>(port));
    int failure = MBEDTLS_ERR_NET_BIND_FAILED;
    if (address == nullptr) {
        in6.sin6_addr = in6addr_any;
        in.sin_addr.s_addr = htonl(INADDR_ANY);
        int descriptor = ListenOn(reinterpret_cast<sockaddr*>(&in6), sizeof(in6), true, backlog, failure);
        if (descriptor < 0)
            descriptor = ListenOn(reinterpret_cast<sockaddr*>(&in), sizeof(in), false, backlog, failure);
        return descriptor < 0 ? failure : descriptor;
    }
    if (inet_pton(AF_INET, address, &in.sin_addr) == 1) {
        int descriptor = ListenOn(reinterpret_cast<sockaddr*>(&in), sizeof(in), false, backlog, failure);
        return descriptor < 0 ? failure : descriptor;
    }
    if (inet_pton(AF_INET6, address, &in6.sin6_addr) == 1) {
        int descriptor = ListenOn(reinterpret_cast<sockaddr*>(&in6), sizeof(in6), false, backlog, failure);
        return descriptor < 0 ? failure : descriptor;
    }
    return MBEDTLS_ERR_NET_UNKNOWN_HOST;
}

int TcpAccept(int listeningDescriptor, Network::NetAddress& peer)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    int descriptor = accept4(listeningDescriptor, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_CLOEXEC);
    if (descriptor < 0)
        return IsTemporary(errno) || errno == ECONNABORTED ? MBEDTLS_ERR_SSL_WANT_READ : MBEDTLS_ERR_NET_ACCEPT_FAILED;
    SetNoDelay(descriptor);
    peer = AddressOf(storage, false);
    return descriptor;
}

void TcpWaitForClient(int listeningDescriptor, int timeoutMs)
{
    pollfd entry{listeningDescriptor, POLLIN, 0};
    poll(&entry, 1, timeoutMs);
}

int TcpReceive(int descriptor, void* buffer, size_t size, int timeoutMs, int stopDescriptor)
{
    const Waited waited = WaitFor(descriptor, POLLIN, timeoutMs, stopDescriptor);
    if (waited != Waited::Ready)
        return WaitFailure(waited, MBEDTLS_ERR_NET_RECV_FAILED);
    ssize_t count = recv(descriptor, buffer, std::min<size_t>(size, INT_MAX), MSG_DONTWAIT);
    if (count >= 0)
        return static_cast<int>(count);
    if (IsTemporary(errno))
        return MBEDTLS_ERR_SSL_WANT_READ;
    return errno == EPIPE || errno == ECONNRESET ? MBEDTLS_ERR_NET_CONN_RESET : MBEDTLS_ERR_NET_RECV_FAILED;
}

int TcpSend(int descriptor, const void* data, size_t size, int timeoutMs, int stopDescriptor)
{
    // The send buffer nearly always has room: the wait is for when it is full.
    const size_t length = std::min<size_t>(size, INT_MAX);
    ssize_t count = send(descriptor, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count < 0 && IsTemporary(errno)) {
        const Waited waited = WaitFor(descriptor, POLLOUT, timeoutMs, stopDescriptor);
        if (waited != Waited::Ready)
            return WaitFailure(waited, MBEDTLS_ERR_NET_SEND_FAILED);
        count = send(descriptor, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    if (count >= 0)
        return static_cast<int>(count);
    if (IsTemporary(errno))
        return MBEDTLS_ERR_SSL_WANT_WRITE;
    return errno == EPIPE || errno == ECONNRESET ? MBEDTLS_ERR_NET_CONN_RESET : MBEDTLS_ERR_NET_SEND_FAILED;
}

bool TcpSetNonBlocking(int descriptor)
{
    int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool TcpLocalAddress(int descriptor, Network::NetAddress& address)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return false;
    address = AddressOf(storage, true);
    return true;
}

bool TcpPeerAddress(int descriptor, Network::NetAddress& address)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return false;
    address = AddressOf(storage, true);
    return true;
}

bool TcpHasInput(int descriptor)
{
    pollfd entry{descriptor, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

bool TcpPeerClosed(int descriptor)
{
    pollfd entry{descriptor, POLLIN | POLLRDHUP, 0};
    if (poll(&entry, 1, 0) <= 0)
        return false;
    if ((entry.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0)
        return true;
    // Data waits: only a read of nothing marks the end of the stream.
    char next;
    return recv(descriptor, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool TcpEndedWithoutInput(int descriptor)
{
    char next;
    const ssize_t count = recv(descriptor, &next, 1, MSG_PEEK | MSG_DONTWAIT);
    return count == 0 || (count < 0 && !IsTemporary(errno));
}

void TcpShutdown(int descriptor)
{
    if (descriptor >= 0)
        shutdown(descriptor, SHUT_RDWR);
}

void TcpClose(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

} // namespace Platform
