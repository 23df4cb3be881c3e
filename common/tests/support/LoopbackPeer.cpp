/*
 * Plays the remote server for client tests: a listener on a port the system chose, one thread that
 * accepts, and one further thread per connection that runs the test's handler. The handler talks
 * through a PeerConnection, which buffers received bytes and cuts messages off the front. Sockets
 * and threads are kept until the peer is destroyed, and the destructor closes and joins them in a
 * fixed order. Further helpers supply loopback ports where nothing listens and check how
 * "localhost" resolves.
 */
#include "support/LoopbackPeer.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Network/Socket.h"
#include "Diagnostics/exceptions.h"

namespace korvex::test {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, so a passed deadline reads as 0.
int LeftMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The length of a complete message at the start of `bytes`, 0 when incomplete.
size_t CompleteMessageLength(const std::string& bytes)
{
    size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return 0;
    // From here on the head includes its closing empty line.
    headEnd += 4;
    std::string head = bytes.substr(0, headEnd);
    std::string lower;
    for (char c : head)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
        // The search starts at the CRLF that ends the head, so a chunked body with no data, where
        // "0\r\n\r\n" follows the head directly, is found too. The pattern is 7 characters long,
        // hence the + 7.
        size_t end = bytes.find("\r\n0\r\n\r\n", headEnd - 2);
        return end == std::string::npos ? 0 : end + 7;
    }
    size_t length = 0;
    size_t at = lower.find("\r\ncontent-length:");
    // The lower-case copy has the same offsets as the head, and "\r\ncontent-length:" is 17
    // characters long; std::stoul skips the blank before the number.
    if (at != std::string::npos)
        length = std::stoul(head.substr(at + 17));
    return bytes.size() >= headEnd + length ? headEnd + length : 0;
}

} // namespace

// Makes one receive with a timeout of at least 1 ms. A thrown KXException, a closed connection and
// an empty result all come back as false, so the callers stop reading in each case.
bool PeerConnection::Fill(int timeoutMs)
{
    char buffer[65536];
    int64_t count = 0;
    try {
        count = m_socket.Receive(buffer, sizeof buffer, timeoutMs > 0 ? timeoutMs : 1);
    } catch (const KXException&) {
        return false;
    }
    if (count <= 0)
        return false;
    m_pending.append(buffer, static_cast<size_t>(count));
    return true;
}

// Returns one complete message and keeps the bytes after it for the next call. If the time passes
// or receiving fails, it returns what has arrived, provided the head is complete, so a test can
// see a body cut short; otherwise it returns an empty string. Both of these outcomes empty the
// buffer.
std::string PeerConnection::ReadMessage(int timeoutMs)
{
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t length = CompleteMessageLength(m_pending);
        if (length > 0) {
            std::string message = m_pending.substr(0, length);
            m_pending.erase(0, length);
            return message;
        }
        if (LeftMs(deadline) == 0 || !Fill(LeftMs(deadline))) {
            std::string rest;
            rest.swap(m_pending);
            return rest.find("\r\n\r\n") == std::string::npos ? std::string() : rest;
        }
    }
}

// May return fewer than the requested bytes when the time passes or receiving fails; bytes beyond
// the size stay buffered.
std::string PeerConnection::Read(size_t size, int timeoutMs)
{
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pending.size() < size && LeftMs(deadline) > 0 && Fill(LeftMs(deadline))) {
    }
    std::string result = m_pending.substr(0, size);
    m_pending.erase(0, result.size());
    return result;
}

std::string PeerConnection::ReadToEnd(int timeoutMs)
{
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (LeftMs(deadline) > 0 && Fill(LeftMs(deadline))) {
    }
    std::string result;
    result.swap(m_pending);
    return result;
}

void PeerConnection::Send(const std::string& bytes)
{
    try {
        m_socket.Send(bytes.data(), bytes.size());
    } catch (const KXException&) {
        // The client went away; the test's expectations tell.
    }
}

void PeerConnection::HoldUntil(const std::atomic<bool>& release)
{
    while (!release && !m_socket.IsClosed())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void PeerConnection::Close()
{
    m_socket.Close();
}

LoopbackPeer::LoopbackPeer(Handler handler)
{
    m_listener = std::make_unique<Network::Socket>();
    m_listener->CreateServer(0, true);
    Start(std::move(handler));
}

LoopbackPeer::LoopbackPeer(Handler handler, const TestCredentials& credentials, const std::string& authorityPem)
    : m_secure(true)
{
    m_listener = std::make_unique<Network::Socket>();
    m_listener->CreateSecureServer(0, true, credentials.certificatePem.data(),
        static_cast<int>(credentials.certificatePem.size()), authorityPem.data(), static_cast<int>(authorityPem.size()),
        credentials.keyPem.data(), static_cast<int>(credentials.keyPem.size()));
    Start(std::move(handler));
}

// The listener must be set up already, because the port is read back from it. Port and handler are
// stored before the thread starts, since that thread and the ones it spawns use them.
void LoopbackPeer::Start(Handler handler)
{
    m_port = m_listener->GetLocalAddress().GetPort();
    m_handler = std::move(handler);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackPeer::~LoopbackPeer()
{
    // Set before the listener is closed, so that the accept loop takes the resulting exception as
    // its end and does not try again.
    m_stopping = true;
    m_listener->Close();
    // Joined before the lists are walked: after this no socket or thread can be added, which is
    // why the last loop needs no lock.
    m_acceptThread.join();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Closed before their threads are joined, since a handler may still be working on its
        // connection.
        for (auto& socket : m_sockets)
            socket->Close();
    }
    for (std::thread& thread : m_threads)
        thread.join();
}

void LoopbackPeer::AcceptLoop()
{
    while (!m_stopping) {
        Network::Socket* accepted = nullptr;
        try {
            accepted = m_listener->Accept();
        } catch (const KXException&) {
            if (m_stopping)
                return;
            continue;
        }
        if (accepted == nullptr)
            continue;
        ++m_connections;
        // Held to the end of the round, so that a socket and its thread are registered together.
        std::lock_guard<std::mutex> guard(m_lock);
        m_sockets.emplace_back(accepted);
        // Covers a connection accepted just as the peer is being destroyed: no handler is started
        // for it.
        if (m_stopping) {
            accepted->Close();
            return;
        }
        // The raw pointer stays usable because the socket is kept in m_sockets, which outlasts the
        // joined threads. A KXException from the handler just ends the connection; an exception of
        // another type would leave the thread and terminate the process.
        m_threads.emplace_back([this, accepted] {
            PeerConnection connection(*accepted);
            try {
                m_handler(connection);
            } catch (const KXException&) {
            }
            accepted->Close();
        });
    }
}

std::string LoopbackPeer::Url(const std::string& path) const
{
    return std::string(m_secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

// Each header in the text must bring its own CRLF, as in "A: b\r\n"; the Content-Length is added
// here from the body's size.
std::string LoopbackPeer::Response(int status, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + headers + "Content-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

namespace {

// A TCP socket bound to a port of 127.0.0.1 that the system chose; its port in `port`.
int BindLoopbackSocket(int& port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the zero-initialised address is 0, which lets the system choose; getsockname
    // then overwrites the address with the real one.
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback port could be bound");
    port = ntohs(address.sin_port);
    return descriptor;
}

} // namespace

// The port is released before it is returned, so another process may take it before the caller
// binds it.
int FreeLoopbackPort()
{
    int port = 0;
    ::close(BindLoopbackSocket(port));
    return port;
}

// The socket is bound but never listens: connections to the port are refused, and nobody else is
// given it while the object lives.
ClosedLoopbackPort::ClosedLoopbackPort()
{
    m_descriptor = BindLoopbackSocket(m_port);
}

ClosedLoopbackPort::~ClosedLoopbackPort()
{
    ::close(m_descriptor);
}

std::string ClosedLoopbackPort::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

const char* const LocalhostUnresolvedReason
    = "the name \"localhost\" does not resolve to 127.0.0.1 on this machine (no hosts file entry)";

bool LocalhostResolves()
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo("localhost", nullptr, &hints, &list) != 0)
        return false;
    bool loopback = false;
    // One matching entry is enough. The cast to an IPv4 address holds because the hints ask for
    // AF_INET only.
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next)
        loopback = loopback || reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    ::freeaddrinfo(list);
    return loopback;
}

} // namespace korvex::test
