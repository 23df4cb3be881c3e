#pragma once
// A scripted peer on 127.0.0.1 for client tests: a listening socket (plain or
// TLS) on a free port whose every accepted connection is served by the given
// handler on a thread of its own. Destroying the peer closes the listener and
// every connection still open, and waits for the handlers.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/TestCertificates.h"

namespace Network {
class Socket;
}

namespace korvex::test {

class PeerConnection {
public:
    explicit PeerConnection(Network::Socket& socket) : m_socket(socket) {}

    // One request or response: the head and its body (by Content-Length or
    // chunked); empty when the connection ended before a head came.
    std::string ReadMessage(int timeoutMs = 20000);
    // Exactly `size` bytes; fewer when the connection ended or the time passed.
    std::string Read(size_t size, int timeoutMs = 20000);
    // What arrives until the connection ends or the time passes.
    std::string ReadToEnd(int timeoutMs = 20000);
    void Send(const std::string& bytes);
    // Holds the connection, reading nothing, until `release` is set or the
    // connection is closed (as the peer does to every connection when it goes).
    void HoldUntil(const std::atomic<bool>& release);
    void Close();
    Network::Socket& Socket() { return m_socket; }

private:
    // Receives more into the pending bytes; false when nothing more came.
    bool Fill(int timeoutMs);

    Network::Socket& m_socket;
    std::string m_pending;
};

class LoopbackPeer {
public:
    using Handler = std::function<void(PeerConnection&)>;

    explicit LoopbackPeer(Handler handler);
    // A TLS peer with the server credentials and the authority's certificate.
    LoopbackPeer(Handler handler, const TestCredentials& credentials, const std::string& authorityPem);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return m_port; }
    // Connections accepted so far.
    int Connections() const { return m_connections.load(); }
    // "http://127.0.0.1:<port>" (https for a TLS peer) followed by the path.
    std::string Url(const std::string& path) const;

    // A complete response with a Content-Length; `headers` are full lines.
    static std::string Response(int status, const std::string& headers, const std::string& body);

private:
    void Start(Handler handler);
    void AcceptLoop();

    std::unique_ptr<Network::Socket> m_listener;
    bool m_secure = false;
    int m_port = 0;
    Handler m_handler;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::mutex m_lock;
    std::list<std::unique_ptr<Network::Socket>> m_sockets;
    std::list<std::thread> m_threads;
    std::thread m_acceptThread;
};

// A free TCP port on 127.0.0.1 at the moment of the call: another process may
// take it before the caller binds it, so a caller that hands it to a program
// checks that the program got it (PeerProcess::StartListening).
int FreeLoopbackPort();

// A TCP port on 127.0.0.1 where nothing listens while the object lives: its
// socket is bound there without listening, so connections to it are refused and
// no other socket (another test's server, a client's local port) can take it.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort();
    ~ClosedLoopbackPort();
    ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
    ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;

private:
    int m_descriptor = -1;
    int m_port = 0;
};

// Whether the name "localhost" resolves to 127.0.0.1 on this machine (a bare
// system may lack the hosts file entry), and the reason that tests which reach a
// peer by that name give when they skip.
bool LocalhostResolves();
extern const char* const LocalhostUnresolvedReason;

} // namespace korvex::test
