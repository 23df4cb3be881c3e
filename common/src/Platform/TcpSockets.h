#pragma once
// TCP descriptors for the socket class: connect with a time-out, listen on a
// literal address or on every address, accept without waiting, and receive and
// send that wait with poll() (any descriptor number) and never raise SIGPIPE.
// Connected and accepted descriptors send without delay (TCP_NODELAY).
//
// Results are a descriptor or byte count (0 or more) or a negative mbed TLS
// network error code, so that the TLS engine can use the same functions as its
// transport: MBEDTLS_ERR_SSL_WANT_READ / _WANT_WRITE (try again),
// MBEDTLS_ERR_SSL_TIMEOUT (the wait passed), MBEDTLS_ERR_NET_CONN_RESET,
// MBEDTLS_ERR_NET_RECV_FAILED, MBEDTLS_ERR_NET_SEND_FAILED and the connect,
// bind, listen and accept codes.
//
// The waits of connect, receive and send may watch a stop descriptor besides
// their own (-1: none): once it reads as ready, the wait fails at once with
// TcpStopped, also when data waits, so that a peer that keeps sending cannot hold
// off a stop. Only a wait that the stop ended answers TcpStopped: a connection
// refused, reset or timed out while the stop is raised answers its own failure. Resolving the
// host's name before a connect is no such wait: nothing bounds or interrupts it
// but the system resolver's own settings.
#include <cstddef>

#include "Network/NetAddress.h"

namespace Platform {

// What a connect, receive or send answers when the stop descriptor ended its
// wait: no mbed TLS code, so that it reaches the socket through the TLS engine
// unchanged.
inline constexpr int TcpStopped = -0x0F00;

// Resolves the host for any address family (getaddrinfo, which can be neither
// bounded nor interrupted: it takes as long as the system resolver takes), then
// connects to the addresses in the order given, each without blocking. The
// time-out and the stop descriptor bound the attempt from the moment the name is
// resolved: it ends timeoutMs after that (0 or less: no limit), or at once when
// the stop descriptor reads as ready. A literal address resolves at once.
int TcpConnect(const char* host, int port, int timeoutMs, int stopDescriptor = -1);

// A listening descriptor with address reuse: on the literal address, or with a
// null address on every local address (IPv6 and IPv4 together where the system
// has IPv6, else IPv4). A backlog of 0 or less is the most the system allows.
int TcpListen(const char* address, int port, int backlog);

// The next waiting client, or MBEDTLS_ERR_SSL_WANT_READ when none waits. The
// peer's address has port 0.
int TcpAccept(int listeningDescriptor, Network::NetAddress& peer);

// Waits up to timeoutMs for a client (or a closed descriptor).
void TcpWaitForClient(int listeningDescriptor, int timeoutMs);

// Waits up to timeoutMs (0 or less: no limit) for data, then reads what is there;
// 0 when the peer closed the connection.
int TcpReceive(int descriptor, void* buffer, size_t size, int timeoutMs, int stopDescriptor = -1);

// Writes what the descriptor takes; when it takes nothing at once, waits up to
// timeoutMs (0 or less: no limit) until it does and writes again.
int TcpSend(int descriptor, const void* data, size_t size, int timeoutMs, int stopDescriptor = -1);

// Whether the descriptor has input now (data, or its peer's close or a failure
// to read); does not wait and reads nothing.
bool TcpHasInput(int descriptor);

bool TcpSetNonBlocking(int descriptor);

// The local or remote address of a descriptor (with its port); false with errno
// set when it cannot be read.
bool TcpLocalAddress(int descriptor, Network::NetAddress& address);
bool TcpPeerAddress(int descriptor, Network::NetAddress& address);

// Whether the peer has closed its side: it hung up, or the descriptor has no
// data left before the end of its stream. Does not wait and reads nothing.
bool TcpPeerClosed(int descriptor);

// Whether the connection has ended with nothing left to read: its peer closed
// its side after its last byte was read, or it failed. Does not wait and reads
// nothing.
bool TcpEndedWithoutInput(int descriptor);

// Ends both directions, which also wakes another thread that waits on the
// descriptor; the descriptor stays open.
void TcpShutdown(int descriptor);
void TcpClose(int descriptor);

} // namespace Platform
