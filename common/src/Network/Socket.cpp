#include "Network/Socket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_cache.h>
#include <mbedtls/x509_crt.h>

#include "Config/KXLogger.h"
#include "Network/KXSocketException.h"
#include "Network/SocketInputStream.h"
#include "Network/SocketOutputStream.h"
#include "Network/TlsSessionCache.h"
#include "Platform/DebugOutput.h"
#include "Platform/ListeningPorts.h"
#include "Platform/TcpSockets.h"
#include "Platform/TrustAnchors.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"

namespace Network {

namespace {

const char* const ClientPersonalisation = "Network::Socket";
const char* const ServerPersonalisation = "SecureSocket_server";
// Connections that wait to be accepted: as many as the system allows (0), so that
// a burst of clients (a page's requests, a load of many connections) is not
// dropped and retried a second later.
constexpr int ListenBacklog = 0;
// An idle Accept waits this long between looks at the closed state; Close shuts the
// listening descriptor down, which ends the wait at once, so the bound only keeps
// an idle server from waking up a thousand times a second.
constexpr int AcceptPollMs = 1000;
// The literal loopback address: the name "localhost" may resolve to ::1 alone.
const char* const LoopbackAddress = "127.0.0.1";

// An mbed TLS configuration with its random generator and what it refers to.
// Once set up it is only read, and every connection made with it shares it (the
// generator locks itself: mbed TLS is built with its threading layer).
struct TlsConfiguration {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_ssl_config config;
    // A client's trusted certificates, or a server's own certificate and chain.
    mbedtls_x509_crt certificates;
    mbedtls_pk_context key;
    mbedtls_ssl_cache_context cache;
    // A client's sessions, for resuming them on the next connection to a server.
    TlsSessionCache sessions;

    TlsConfiguration()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_ssl_config_init(&config);
        mbedtls_x509_crt_init(&certificates);
        mbedtls_pk_init(&key);
        mbedtls_ssl_cache_init(&cache);
    }

    ~TlsConfiguration()
    {
        mbedtls_ssl_config_free(&config);
        mbedtls_ssl_cache_free(&cache);
        mbedtls_pk_free(&key);
        mbedtls_x509_crt_free(&certificates);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }

    TlsConfiguration(const TlsConfiguration&) = delete;
    TlsConfiguration& operator=(const TlsConfiguration&) = delete;

    int Seed(const char* personalisation)
    {
        return mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy,
            reinterpret_cast<const unsigned char*>(personalisation), std::strlen(personalisation));
    }
};

using SharedConfiguration = std::shared_ptr<TlsConfiguration>;

// The curves that clients offer for the key exchange, most preferred first: the
// fast, common ones, then every other curve the library has, so that no server
// that took one before is refused now.
const mbedtls_ecp_group_id* ClientCurves()
{
    static const std::vector<mbedtls_ecp_group_id> curves = [] {
        std::vector<mbedtls_ecp_group_id> list;
        for (mbedtls_ecp_group_id preferred : {MBEDTLS_ECP_DP_CURVE25519, MBEDTLS_ECP_DP_SECP256R1, MBEDTLS_ECP_DP_SECP384R1}) {
            if (mbedtls_ecp_curve_info_from_grp_id(preferred) != nullptr)
                list.push_back(preferred);
        }
        for (const mbedtls_ecp_group_id* curve = mbedtls_ecp_grp_id_list(); *curve != MBEDTLS_ECP_DP_NONE; ++curve) {
            if (std::find(list.begin(), list.end(), *curve) == list.end())
                list.push_back(*curve);
        }
        list.push_back(MBEDTLS_ECP_DP_NONE);
        return list;
    }();
    return curves.data();
}

// A new client configuration: verification required against the trusted
// certificates. Certificates that fail to parse are skipped, and so are files
// that cannot be read; anchorsWhole tells whether a stop cut a read short.
// Throws KXSocketException when the generator or the configuration cannot be set up.
SharedConfiguration MakeClientConfiguration(bool& anchorsWhole)
{
    auto configuration = std::make_shared<TlsConfiguration>();
    int result = configuration->Seed(ClientPersonalisation);
    if (result != 0)
        throw KXSocketException(result, "SSL Entropy seed initialization failure");
    mbedtls_ssl_config& config = configuration->config;
    result = mbedtls_ssl_config_defaults(&config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
        MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0)
        throw KXSocketException(result, "mbedtls set config failed");
    anchorsWhole = Platform::AddTrustAnchors(configuration->certificates);
    mbedtls_ssl_conf_authmode(&config, MBEDTLS_SSL_VERIFY_REQUIRED);
    mbedtls_ssl_conf_ca_chain(&config, &configuration->certificates, nullptr);
    mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &configuration->drbg);
    mbedtls_ssl_conf_curves(&config, ClientCurves());
    return configuration;
}

std::mutex clientLock;
SharedConfiguration clientConfiguration;

// The process-wide configuration of client connections, made on first use:
// seeding the generator and reading the trusted certificates are done once, not
// for every connection. One whose trusted certificates a stop cut short serves
// the connection at hand only: the next connection reads them again.
SharedConfiguration ClientConfiguration()
{
    std::lock_guard<std::mutex> guard(clientLock);
    if (clientConfiguration)
        return clientConfiguration;
    bool anchorsWhole = true;
    SharedConfiguration made = MakeClientConfiguration(anchorsWhole);
    if (anchorsWhole)
        clientConfiguration = made;
    return made;
}

// mbed TLS reads PEM text only with its terminating NUL; DER stays as it is.
std::string WithPemTerminator(const void* data, int length)
{
    if (data == nullptr || length <= 0)
        return std::string();
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(length));
    if (bytes.back() != '\0' && bytes.find("-----BEGIN ") != std::string::npos)
        bytes.push_back('\0');
    return bytes;
}

const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

bool IsRetry(int result)
{
    return result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE;
}

void ReportToDebugger(const char* text)
{
    if (CKXLogger::IsLogToOutputDebugViewEnabled())
        Platform::DebugOutput(text);
}

std::string PortText(int port)
{
    return CUtils::FromInt(port);
}

} // namespace

// Everything TLS of one socket: its session and the configuration it uses. A
// listening socket's configuration (certificates, key, session cache) serves its
// accepted connections; client connections share the process-wide one. Each
// connection keeps its configuration alive.
struct Socket::TlsState {
    mbedtls_ssl_context ssl;
    SharedConfiguration configuration;

    explicit TlsState(SharedConfiguration shared) : configuration(std::move(shared)) { mbedtls_ssl_init(&ssl); }
    ~TlsState() { mbedtls_ssl_free(&ssl); }
    TlsState(const TlsState&) = delete;
    TlsState& operator=(const TlsState&) = delete;

    // Readies the session on the configuration, with the socket as its transport.
    int Setup(Socket* socket)
    {
        int result = mbedtls_ssl_setup(&ssl, &configuration->config);
        if (result == 0)
            mbedtls_ssl_set_bio(&ssl, socket, SendCallback, nullptr, ReceiveCallback);
        return result;
    }
};

// Marks an operation in progress. A Close from another thread meanwhile only shuts
// the connection down (which wakes the operation); the last operation to end frees
// the descriptor and the TLS state.
class Socket::Use {
public:
    explicit Use(Socket& socket) : m_socket(socket)
    {
        std::lock_guard<std::mutex> guard(socket.m_lifetimeLock);
        ++socket.m_users;
    }

    ~Use()
    {
        std::lock_guard<std::mutex> guard(m_socket.m_lifetimeLock);
        if (--m_socket.m_users == 0 && m_socket.m_state == EClosed)
            m_socket.ReleaseResources();
    }

    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    Socket& m_socket;
};

Socket::Socket()
    : m_state(EInitial), m_inputStream(nullptr), m_outputStream(nullptr), m_descriptor(-1), m_users(0),
      m_timeoutMs(DefaultTimeoutMs), m_receiveTimeoutMs(0), m_handshakePending(false)
{
}

Socket::~Socket()
{
    Close();
    {
        std::lock_guard<std::mutex> guard(m_lifetimeLock);
        ReleaseResources();
    }
    delete m_inputStream;
    delete m_outputStream;
}

void Socket::SetStateUnlessClosed(SocketState state)
{
    int current = m_state.load();
    while (current != EClosed && !m_state.compare_exchange_weak(current, state)) {
    }
}

void Socket::ReleaseResources()
{
    m_tls.reset();
    Platform::TcpClose(m_descriptor);
    m_descriptor = -1;
}

bool Socket::IsConnected() const
{
    int state = m_state.load();
    return state == EConnected || state == ESecureConnected;
}

bool Socket::HasPeerClosed() const
{
    return IsConnected() && Platform::TcpPeerClosed(m_descriptor);
}

void Socket::Connect(const char* host, int port)
{
    Use use(*this);
    int expected = EInitial;
    if (!m_state.compare_exchange_strong(expected, EConnecting))
        throw KXIOException(21, "Socket is not in initial state");
    m_outgoing = true;
    int wait = m_timeoutMs;
    const int descriptor = BoundWait(wait) ? Platform::TcpConnect(host, port, wait, StopDescriptor())
                                           : MBEDTLS_ERR_SSL_TIMEOUT;
    if (descriptor == Platform::TcpStopped)
        ThrowStopped();
    if (descriptor < 0)
        throw KXSocketException(descriptor, std::string("Connect to ") + (host != nullptr ? host : "") + ":" + PortText(port) + " failed",
            FailedConnection());
    m_descriptor = descriptor;
    if (!Platform::TcpPeerAddress(descriptor, m_remoteAddress))
        throw KXIOException(errno, "Socket info failed");
    SetStateUnlessClosed(EConnected);
}

void Socket::PerformSSLHandshake(const char* hostName, int port)
{
    Use use(*this);
    if (m_state != EConnected)
        throw KXIOException(0, "Socket is not connected client");
    const std::string sessionKey
        = TlsSessionCache::Key(hostName != nullptr ? hostName : "", port > 0 ? port : m_remoteAddress.GetPort());
    CreateClientTls(hostName, sessionKey);
    TlsSessionCache& sessions = m_tls->configuration->sessions;
    try {
        CompleteClientHandshake();
    } catch (...) {
        sessions.Forget(sessionKey);
        throw;
    }
    sessions.Keep(sessionKey, TlsSessionCache::SessionOf(m_tls->ssl));
    SetStateUnlessClosed(ESecureConnected);
}

int Socket::RunHandshake()
{
    m_receiveTimeoutMs = m_timeoutMs;
    m_handshakeDeadline = MTUtils::Deadline::In(m_timeoutMs);
    int result;
    do {
        result = mbedtls_ssl_handshake(&m_tls->ssl);
    } while (IsRetry(result) && m_state != EClosed);
    m_handshakeDeadline = MTUtils::Deadline();
    if (result == Platform::TcpStopped)
        ThrowStopped();
    return result;
}

void Socket::CompleteClientHandshake()
{
    const int result = RunHandshake();
    // With verification required a rejected certificate ends the handshake itself.
    uint32_t flags = mbedtls_ssl_get_verify_result(&m_tls->ssl);
    if (result == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED || (result == 0 && flags != 0))
        ThrowVerificationFailure(flags);
    if (result != 0) {
        SetStateUnlessClosed(EFailed);
        throw KXSocketException(result, "mbedtls handshake failed", FailedConnection());
    }
}

void Socket::CreateClientTls(const char* hostName, const std::string& sessionKey)
{
    if (m_tls)
        throw KXSocketException(0, "SSL is already initialized");
    try {
        m_tls = std::make_shared<TlsState>(ClientConfiguration());
        int result = m_tls->Setup(this);
        if (result != 0)
            throw KXSocketException(result, "mbedtls set setup failed");
        result = mbedtls_ssl_set_hostname(&m_tls->ssl, hostName);
        if (result != 0)
            throw KXSocketException(result, "mbedtls set hostname failed");
        m_tls->configuration->sessions.Offer(sessionKey, m_tls->ssl);
    } catch (const KXSocketException&) {
        SetStateUnlessClosed(EFailed);
        throw;
    }
}

void Socket::ThrowVerificationFailure(uint32_t flags)
{
    char text[512];
    const char prefix[] = "mbedtls verification failed: ";
    std::memcpy(text, prefix, sizeof(prefix));
    mbedtls_x509_crt_verify_info(text + sizeof(prefix) - 1, sizeof(text) - (sizeof(prefix) - 1), "", flags);
    SetStateUnlessClosed(EFailed);
    throw KXSocketException(static_cast<int>(flags), text, FailedConnection());
}

int Socket::GetVerificationInfo(char* buffer, size_t size)
{
    Use use(*this);
    if (m_state != ESecureConnected)
        throw KXIOException(0, "Socket is not connected and secured");
    if (m_handshakePending)
        CompleteServerHandshake();
    uint32_t flags = mbedtls_ssl_get_verify_result(&m_tls->ssl);
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
        mbedtls_x509_crt_verify_info(buffer, size, "", flags);
    }
    return static_cast<int>(flags);
}

void Socket::CreateServer(int port, bool localOnly)
{
    Use use(*this);
    if (m_state != EInitial)
        throw KXSocketException(0, "Socket is already used.");
    if (Platform::IsTcpPortListening(port)) {
        m_descriptor = -1;
        throw KXSocketException(0, "Port " + PortText(port) + " is already in use");
    }
    int descriptor = Platform::TcpListen(localOnly ? LoopbackAddress : nullptr, port, ListenBacklog);
    if (descriptor < 0)
        throw KXSocketException(descriptor, "Failed to bind socket on port " + PortText(port));
    m_descriptor = descriptor;
    if (!Platform::TcpSetNonBlocking(descriptor))
        throw KXSocketException(errno, "Failed to set nonblocking server socket on port " + PortText(port));
    if (!Platform::TcpLocalAddress(descriptor, m_localAddress))
        throw KXIOException(errno, "Socket info failed");
    SetStateUnlessClosed(EListening);
}

void Socket::CreateSecureServer(int port, bool localOnly, const void* certificate, int certificateLength,
    const void* chain, int chainLength, const void* key, int keyLength)
{
    Use use(*this);
    if (!m_tls) {
        m_tls = std::make_shared<TlsState>(std::make_shared<TlsConfiguration>());
        ParseServerCredentials(certificate, certificateLength, chain, chainLength, key, keyLength);
    }
    CreateServer(port, localOnly);
    ConfigureServerTls();
    SetStateUnlessClosed(ESecureListening);
}

void Socket::ParseServerCredentials(const void* certificate, int certificateLength, const void* chain, int chainLength,
    const void* key, int keyLength)
{
    TlsConfiguration& tls = *m_tls->configuration;
    std::string bytes = WithPemTerminator(certificate, certificateLength);
    int result = mbedtls_x509_crt_parse(&tls.certificates, Bytes(bytes), bytes.size());
    if (result != 0)
        throw KXSocketException(result, "failed to parse server cert mbedtls_x509_crt_parse");
    if (chain != nullptr && chainLength > 0) {
        bytes = WithPemTerminator(chain, chainLength);
        result = mbedtls_x509_crt_parse(&tls.certificates, Bytes(bytes), bytes.size());
        if (result != 0)
            throw KXSocketException(result, "failed to parse server pem cert mbedtls_x509_crt_parse");
    }
    bytes = WithPemTerminator(key, keyLength);
    result = mbedtls_pk_parse_key(&tls.key, Bytes(bytes), bytes.size(), nullptr, 0);
    mbedtls_platform_zeroize(bytes.data(), bytes.size());
    if (result != 0)
        throw KXSocketException(result, "failed to parse server key mbedtls_pk_parse_key");
}

void Socket::ConfigureServerTls()
{
    TlsConfiguration& tls = *m_tls->configuration;
    int result = tls.Seed(ServerPersonalisation);
    if (result != 0)
        throw KXSocketException(result, "Failed to seed rng");
    result = mbedtls_ssl_config_defaults(&tls.config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
        MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0)
        throw KXSocketException(result, "Failed to config defaults");
    mbedtls_ssl_conf_rng(&tls.config, mbedtls_ctr_drbg_random, &tls.drbg);
    mbedtls_ssl_conf_session_cache(&tls.config, &tls.cache, mbedtls_ssl_cache_get, mbedtls_ssl_cache_set);
    if (tls.certificates.next != nullptr)
        mbedtls_ssl_conf_ca_chain(&tls.config, tls.certificates.next, nullptr);
    result = mbedtls_ssl_conf_own_cert(&tls.config, &tls.certificates, &tls.key);
    if (result != 0)
        throw KXSocketException(result, "Failed to config own cert");
    mbedtls_ssl_conf_authmode(&tls.config, MBEDTLS_SSL_VERIFY_NONE);
}

Socket* Socket::Accept()
{
    Use use(*this);
    const int state = m_state;
    if (state != EListening && state != ESecureListening)
        throw KXSocketException(0, "Socket is not running server");

    int code = 0;
    NetAddress peer;
    int client;
    while (true) {
        if (m_state == EClosed)
            throw KXSocketException(code, "Client accept failed");
        client = Platform::TcpAccept(m_descriptor, peer);
        if (client >= 0)
            break;
        if (client != MBEDTLS_ERR_SSL_WANT_READ)
            throw KXSocketException(client, "Client accept failed");
        code = client;
        Platform::TcpWaitForClient(m_descriptor, AcceptPollMs);
    }

    std::unique_ptr<Socket> accepted(new Socket());
    accepted->m_descriptor = client;
    accepted->m_remoteAddress = peer;
    accepted->m_timeoutMs = m_timeoutMs;
    if (!Platform::TcpLocalAddress(client, accepted->m_localAddress))
        throw KXIOException(errno, "Socket info failed");
    if (state == ESecureListening) {
        // The handshake is left to the thread that serves the connection, so a
        // silent client cannot hold up the accepting thread.
        accepted->m_tls = std::make_shared<TlsState>(m_tls->configuration);
        int result = accepted->m_tls->Setup(accepted.get());
        if (result != 0)
            throw KXSocketException(result, "Failed to setup ssl");
        accepted->m_handshakePending = true;
        accepted->m_state = ESecureConnected;
    } else {
        accepted->m_state = EConnected;
    }
    return accepted.release();
}

void Socket::CompleteServerHandshake()
{
    m_handshakePending = false;
    const int result = RunHandshake();
    if (result != 0) {
        SetStateUnlessClosed(EFailed);
        throw KXSocketException(result, "Accepted client handshake failed", FailedConnection());
    }
}

void Socket::Close()
{
    CloseAfter(0);
}

void Socket::CloseAfter(int failure)
{
    std::lock_guard<std::mutex> guard(m_lifetimeLock);
    if (m_state.exchange(EClosed) == EClosed)
        return;
    m_closingFailure = failure;
    // Shutting both directions down also wakes an Accept or Receive waiting in
    // another thread; the descriptor is closed once no operation uses it.
    Platform::TcpShutdown(m_descriptor);
    if (m_users == 0)
        ReleaseResources();
}

int64_t Socket::Receive(char* buffer, size_t size, int timeoutMs)
{
    Use use(*this);
    const int state = m_state;
    int64_t result = 0;
    if (state == ESecureConnected || state == EConnected)
        result = size == 0 ? 0 : ReceiveSome(buffer, size, timeoutMs, state == ESecureConnected);
    else if (state != EClosed)
        throw KXSocketException(0, "Receive, socket is in invalid state");
    if (size > 0) {
        if (result <= 0)
            buffer[0] = '\0';
        else if (static_cast<size_t>(result) < size)
            buffer[result] = '\0';
    }
    return result;
}

int64_t Socket::ReceiveSome(char* buffer, size_t size, int timeoutMs, bool secure)
{
    if (secure) {
        if (m_handshakePending)
            CompleteServerHandshake();
        // Each connection waits by its own time-out, not by the shared configuration's.
        m_receiveTimeoutMs = timeoutMs;
    }
    const size_t chunk = size < static_cast<size_t>(INT_MAX) ? size : static_cast<size_t>(INT_MAX);
    while (true) {
        int result = MBEDTLS_ERR_SSL_TIMEOUT;
        int wait = timeoutMs;
        if (secure)
            result = mbedtls_ssl_read(&m_tls->ssl, reinterpret_cast<unsigned char*>(buffer), chunk);
        else if (BoundWait(wait))
            result = Platform::TcpReceive(m_descriptor, buffer, chunk, wait, StopDescriptor());
        if (result > 0)
            return result;
        if (result == Platform::TcpStopped)
            ThrowStopped();
        if (IsRetry(result) && m_state != EClosed)
            continue;
        if (result == MBEDTLS_ERR_SSL_TIMEOUT)
            return -2;
        // The peer's end of the stream is a failure of the connection too: no
        // answer can reach the peer any more.
        CloseAfter(result != 0 ? result : MBEDTLS_ERR_SSL_CONN_EOF);
        return 0;
    }
}

void Socket::Send(const char* data, size_t length)
{
    if (m_holding.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(m_holdLock);
        if (m_holding.load(std::memory_order_relaxed)) {
            if (m_held.size() + length <= m_holdLimit) {
                m_held.append(data, length);
                return;
            }
            SendHeld();
        }
    }
    SendNow(data, length);
}

void Socket::HoldSends(size_t limit)
{
    std::lock_guard<std::mutex> guard(m_holdLock);
    m_holdLimit = limit;
    m_holding.store(true, std::memory_order_release);
}

void Socket::ReleaseSends()
{
    if (!m_holding.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(m_holdLock);
    SendHeld();
}

void Socket::SendHeld()
{
    // Sends from other threads wait on the lock until the kept bytes are out (or
    // have failed), and then go straight out after them.
    struct Stop {
        std::atomic<bool>& holding;
        ~Stop() { holding.store(false, std::memory_order_release); }
    } stop{m_holding};
    std::string held;
    held.swap(m_held);
    if (!held.empty())
        SendNow(held.data(), held.size());
}

void Socket::SendNow(const char* data, size_t length)
{
    Use use(*this);
    const int state = m_state;
    if (state != ESecureConnected && state != EConnected)
        throw KXSocketException(0, "Send, socket is in invalid state");
    const bool secure = state == ESecureConnected;
    if (secure && m_handshakePending)
        CompleteServerHandshake();
    size_t sent = 0;
    while (sent < length) {
        const auto* rest = reinterpret_cast<const unsigned char*>(data + sent);
        int result = MBEDTLS_ERR_SSL_TIMEOUT;
        int wait = m_timeoutMs;
        if (secure)
            result = mbedtls_ssl_write(&m_tls->ssl, rest, length - sent);
        else if (BoundWait(wait))
            result = Platform::TcpSend(m_descriptor, rest, length - sent, wait, StopDescriptor());
        if (result > 0) {
            sent += static_cast<size_t>(result);
            continue;
        }
        if (result == Platform::TcpStopped)
            ThrowStopped();
        if (IsRetry(result) && m_state != EClosed)
            continue;
        CloseAfter(result != 0 ? result : MBEDTLS_ERR_NET_SEND_FAILED);
        ReportToDebugger(secure ? "Warning - SSL Socket Send failed" : "Warning - Socket Send failed");
        throw KXSocketException(result, secure ? "SSL send failed" : "Send failed", FailedConnection());
    }
}

int Socket::SendCallback(void* socket, const unsigned char* data, size_t length)
{
    auto* self = static_cast<Socket*>(socket);
    int wait = self->m_timeoutMs;
    if (!self->BoundWait(wait))
        return MBEDTLS_ERR_SSL_TIMEOUT;
    return Platform::TcpSend(self->m_descriptor, data, length, wait, self->StopDescriptor());
}

int Socket::ReceiveCallback(void* socket, unsigned char* buffer, size_t length, uint32_t)
{
    auto* self = static_cast<Socket*>(socket);
    int wait = self->m_receiveTimeoutMs;
    if (!self->BoundWait(wait))
        return MBEDTLS_ERR_SSL_TIMEOUT;
    return Platform::TcpReceive(self->m_descriptor, buffer, length, wait, self->StopDescriptor());
}

bool Socket::BoundWait(int& waitMs) const
{
    return m_deadline.Earlier(m_handshakeDeadline).Bound(waitMs);
}

int Socket::StopDescriptor() const
{
    MTUtils::StopRequest* stop = m_outgoing ? MTUtils::StopRequest::OfCurrentThread() : nullptr;
    return stop != nullptr ? stop->Descriptor() : -1;
}

KXSocketException::Connection Socket::FailedConnection() const
{
    return m_outgoing ? KXSocketException::EOutgoing : KXSocketException::EIncoming;
}

void Socket::ThrowStopped()
{
    Close();
    throw KXSocketException(0, StoppedText, KXSocketException::EOutgoingStopped);
}

InputStream& Socket::GetInputStream()
{
    if (m_inputStream == nullptr)
        m_inputStream = new SocketInputStream(this);
    return *m_inputStream;
}

OutputStream& Socket::GetOutputStream()
{
    if (m_outputStream == nullptr)
        m_outputStream = new SocketOutputStream(this);
    return *m_outputStream;
}

void Socket::Cleanup()
{
    std::lock_guard<std::mutex> guard(clientLock);
    clientConfiguration.reset();
}

} // namespace Network
