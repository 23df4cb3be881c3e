#pragma once
// The TCP endpoint of the system: a client connection (optionally TLS, verified
// against the trusted certificates), a listening socket (plain or TLS) and the
// connections it accepts. Readable and writable as streams. Failures of the
// network or TLS layer are KXSocketExceptions; calls in the wrong state are
// KXIOExceptions or KXSocketExceptions as noted.
//
// A socket belongs to one thread at a time, except that Close may come from
// another thread to end a waiting Accept or Receive, and that sends may come from
// other threads while its own holds them (HoldSends).
//
// The waits of a client connection (connecting, TLS handshakes, receives, sends)
// also end when the stop request of the thread that waits is raised
// (MTUtils::StopRequest, raised by Thread::Kill): the socket is then closed and a
// KXSocketException with StoppedText thrown, whatever the peer does. Only a wait
// that the stop ended is the stop's: a connection refused, a certificate rejected
// or a reset while the stop is raised is that failure. A failure tells which
// connection failed (KXSocketException::Connection): a client connection's
// failure is never taken for a client that went away. A TLS
// handshake, client or server, is over within the socket's time-out as a whole,
// not per wait, so a peer that sends a byte now and then cannot hold it up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Library/DLLExport.h"
#include "MTUtils/Deadline.h"
#include "Network/KXSocketException.h"
#include "Network/NetAddress.h"

class InputStream;
class OutputStream;

namespace Network {

class SocketInputStream;
class SocketOutputStream;

class DLLExport Socket {
public:
    enum SocketState : int {
        EInitial = 0,
        EListening = 2,
        EConnected = 3,
        EConnecting = 4,
        ESecureConnected = 5,
        ESecureListening = 6,
        EFailed = 7,
        EClosed = -1,
    };

    // How long connecting, a TLS handshake and each wait of a send may take unless
    // SetTimeout says otherwise.
    static constexpr int DefaultTimeoutMs = 60000;
    // The message of the failure of a client connection's wait that the waiting
    // thread's stop request ended.
    static constexpr const char* StoppedText = "Stopped while waiting for the peer";

    Socket();
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Plain TCP client connection; the attempt ends after the socket's time-out.
    virtual void Connect(const char* host, int port);
    // A listening socket on 127.0.0.1 (localOnly) or on every local address.
    // Throws before binding when some socket already listens on the port.
    virtual void CreateServer(int port, bool localOnly);
    // A TLS listening socket with the certificate, its chain and its key (PEM or DER).
    virtual void CreateSecureServer(int port, bool localOnly, const void* certificate, int certificateLength,
        const void* chain, int chainLength, const void* key, int keyLength);
    // The next client; the caller owns the new socket. A TLS connection makes its
    // handshake on its first Receive or Send, on the thread that serves it.
    virtual Socket* Accept();
    virtual void Close();
    // Bytes received (a zero byte follows when fewer than `size` came); -2 when
    // timeoutMs (0: no limit) passed; 0 when the connection ended (then closed).
    virtual int64_t Receive(char* buffer, size_t size, int timeoutMs);
    // Sends every byte; a failure closes the socket and throws. While sends are
    // held, keeps them instead.
    virtual void Send(const char* data, size_t length);
    // Keeps what is sent from now on, up to `limit` bytes in all, until
    // ReleaseSends: a thread that has another one answer for it (a server worker
    // whose request the main thread handles) then sends the answer itself, and
    // the other thread is spared the sending and the waking of the peer. Past
    // the limit, what was kept goes out first and the rest as it comes.
    void HoldSends(size_t limit);
    // Sends what was kept and stops keeping; a failure closes the socket and throws.
    void ReleaseSends();

    // TLS over a connected client socket, verifying the server for hostName (SNI).
    // The server's session of an earlier connection is resumed when the server
    // still has it; sessions are kept per host name and port (the server's port:
    // the connected peer's unless the connection is tunnelled through a proxy).
    void PerformSSLHandshake(const char* hostName, int port = 0);
    // The description of the peer's verification flags; returns the flags.
    int GetVerificationInfo(char* buffer, size_t size);

    InputStream& GetInputStream();
    OutputStream& GetOutputStream();
    const NetAddress& GetLocalAddress() const { return m_localAddress; }
    const NetAddress& GetRemoteAddress() const { return m_remoteAddress; }
    SocketState GetState() const { return static_cast<SocketState>(m_state.load()); }
    // What a wait for the socket's input watches (-1 when it has none); data that
    // TLS or a stream over the socket has already taken in does not show there.
    int GetDescriptor() const { return m_descriptor; }
    bool IsClosed() const { return m_state == EClosed; }
    // Why the socket was closed, when a failed receive or send of its own closed
    // it: that failure's code (a reset, or MBEDTLS_ERR_SSL_CONN_EOF for the peer's
    // end of the stream). 0 while it is open, and when Close closed it (its owner,
    // or another thread: a server's stop).
    int ClosingFailure() const { return m_closingFailure.load(); }
    bool IsConnected() const;
    // Whether a connected peer has closed its side (see Platform::TcpPeerClosed);
    // false when not connected.
    bool HasPeerClosed() const;

    // The time-out of connecting, of TLS handshakes and of each wait while sending;
    // 0 or less: no limit. Accepted sockets take the listening socket's.
    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int GetTimeout() const { return m_timeoutMs; }
    // No wait of the socket goes on past the deadline (none: the default): a
    // receive then answers -2 as at its time-out, and a send or handshake fails.
    // Set by the thread that uses the socket.
    void SetDeadline(const MTUtils::Deadline& deadline) { m_deadline = deadline; }

    // Frees the process-wide client TLS configuration with its trusted
    // certificates and the sessions kept for resuming (connections still open
    // keep theirs; the sessions are wiped when the last of them ends); they are
    // made and read again on the next TLS connection.
    static void Cleanup();

private:
    struct TlsState;
    class Use;

    static int SendCallback(void* socket, const unsigned char* data, size_t length);
    static int ReceiveCallback(void* socket, unsigned char* buffer, size_t length, uint32_t timeoutMs);

    // Moves to the state unless the socket was closed meanwhile (by another thread).
    void SetStateUnlessClosed(SocketState state);
    void CreateClientTls(const char* hostName, const std::string& sessionKey);
    void CompleteClientHandshake();
    // Runs the handshake to its end within the socket's time-out; the result of
    // the last step (0: done).
    int RunHandshake();
    void ParseServerCredentials(const void* certificate, int certificateLength, const void* chain, int chainLength,
        const void* key, int keyLength);
    void ConfigureServerTls();
    void CompleteServerHandshake();
    void ThrowVerificationFailure(uint32_t flags);
    // Receives what arrives first (at least one byte): -2 when the time-out
    // passes, 0 when the connection ended or failed, which closes the socket.
    int64_t ReceiveSome(char* buffer, size_t size, int timeoutMs, bool secure);
    void ReleaseResources();
    // Sends every byte at once.
    void SendNow(const char* data, size_t length);
    // Closes the socket, unless closed already, recording the failure that closed
    // it (0: none, Close).
    void CloseAfter(int failure);
    // Sends what was kept, with m_holdLock held.
    void SendHeld();
    // The wait of a client connection: bounded by the deadlines (false once one
    // has passed), and the descriptor of the thread's stop request it also
    // watches (-1 for none).
    bool BoundWait(int& waitMs) const;
    int StopDescriptor() const;
    // Which connection a failure of the socket's is; the stop's failures are
    // ThrowStopped's.
    KXSocketException::Connection FailedConnection() const;
    // Closes the socket and throws the failure of a stopped wait.
    [[noreturn]] void ThrowStopped();

    std::atomic<int> m_state;
    std::atomic<int> m_closingFailure{0};
    NetAddress m_localAddress;
    NetAddress m_remoteAddress;
    SocketInputStream* m_inputStream;
    SocketOutputStream* m_outputStream;
    int m_descriptor;
    std::shared_ptr<TlsState> m_tls;

    // Operations in progress; Close from another thread leaves the descriptor and
    // the TLS state to the last of them.
    std::mutex m_lifetimeLock;
    int m_users;
    int m_timeoutMs;
    // The wait of the receive in progress, read by the TLS transport.
    int m_receiveTimeoutMs;
    bool m_handshakePending;
    MTUtils::Deadline m_deadline;
    // The end of the handshake under way.
    MTUtils::Deadline m_handshakeDeadline;
    // A client connection (made by Connect): its waits watch the thread's stop request.
    bool m_outgoing = false;
    // Sends kept while held; m_holdLock orders them with sends from other threads.
    std::atomic<bool> m_holding{false};
    std::mutex m_holdLock;
    std::string m_held;
    size_t m_holdLimit = 0;
};

} // namespace Network
