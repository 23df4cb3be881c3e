// Resumed TLS sessions of client connections: the cache's bounds and keys on
// hand-made sessions, then real connections to a TLS server of the test's own
// (mbed TLS with a session cache or session tickets) that counts its full
// handshakes and the sessions clients offer it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/platform_time.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_cache.h>
#include <mbedtls/ssl_ticket.h>
#include <mbedtls/x509_crt.h>

#include "Network/DefaultSocketFactory.h"
#include "Network/HTTPConnector.h"
#include "Network/KXSocketException.h"
#include "Network/Socket.h"
#include "Network/TlsSessionCache.h"
#include "Network/URI.h"
#include "Platform/TrustAnchors.h"
#include "support/LoopbackPeer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

using Network::Socket;
using Network::TlsSessionCache;

namespace {

// ---------------------------------------------------------------------------
// The cache on sessions made by hand.

// A session as a server that resumes by session id would give it, marked by its
// first id byte.
TlsSessionCache::Session MadeSession(unsigned char mark, long long ageSeconds = 0)
{
    TlsSessionCache::Session session(new mbedtls_ssl_session);
    mbedtls_ssl_session_init(session.get());
    session->id_len = 32;
    std::memset(session->id, mark, sizeof session->id);
    std::memset(session->master, 0x5A, sizeof session->master);
    session->start = mbedtls_time(nullptr) - ageSeconds;
    return session;
}

// A client connection context before its handshake, to see what it would offer.
class Offering {
public:
    Offering()
    {
        mbedtls_ssl_config_init(&m_config);
        mbedtls_ssl_init(&m_ssl);
        mbedtls_ssl_config_defaults(&m_config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
        mbedtls_ssl_setup(&m_ssl, &m_config);
    }
    ~Offering()
    {
        mbedtls_ssl_free(&m_ssl);
        mbedtls_ssl_config_free(&m_config);
    }
    Offering(const Offering&) = delete;
    Offering& operator=(const Offering&) = delete;

    // The mark of the session offered for the key, or -1 when none is.
    static int MarkOffered(TlsSessionCache& cache, const std::string& key)
    {
        Offering offering;
        if (!cache.Offer(key, offering.m_ssl))
            return -1;
        return offering.m_ssl.session_negotiate->id[0];
    }

private:
    mbedtls_ssl_config m_config;
    mbedtls_ssl_context m_ssl;
};

TEST(TlsSessionCache, OffersEachServerOnlyItsOwnSession)
{
    EXPECT_EQ(TlsSessionCache::Key("Example.COM", 443), "example.com:443");
    TlsSessionCache cache;
    cache.Keep(TlsSessionCache::Key("example.com", 443), MadeSession(1));
    cache.Keep(TlsSessionCache::Key("example.com", 8443), MadeSession(2));
    const struct {
        const char* host;
        int port;
        int mark;
    } cases[] = {
        {"example.com", 443, 1},
        {"EXAMPLE.com", 443, 1},
        {"example.com", 8443, 2},
        {"www.example.com", 443, -1},
        {"example.co", 443, -1},
        {"93.184.216.34", 443, -1}, // the same server by its address is another name
        {"example.com", 80, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Offering::MarkOffered(cache, TlsSessionCache::Key(c.host, c.port)), c.mark) << c.host << ":" << c.port;
}

TEST(TlsSessionCache, KeepsTheLatestSessionOfTheRecentServers)
{
    TlsSessionCache cache(2);
    cache.Keep("a:1", MadeSession(1));
    cache.Keep("b:1", MadeSession(2));
    cache.Keep("a:1", MadeSession(3)); // replaces a's, and a is the most recent now
    EXPECT_EQ(cache.Size(), 2u);
    cache.Keep("c:1", MadeSession(4)); // b goes: used least recently
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(Offering::MarkOffered(cache, "b:1"), -1);
    EXPECT_EQ(Offering::MarkOffered(cache, "a:1"), 3);
    cache.Keep("d:1", MadeSession(5)); // c goes: a was offered since
    EXPECT_EQ(Offering::MarkOffered(cache, "c:1"), -1);
    EXPECT_EQ(Offering::MarkOffered(cache, "a:1"), 3);
    EXPECT_EQ(Offering::MarkOffered(cache, "d:1"), 5);

    cache.Forget("a:1");
    cache.Keep("d:1", nullptr); // a session the server cannot resume drops the old one
    EXPECT_EQ(cache.Size(), 0u);
    TlsSessionCache none(0);
    none.Keep("a:1", MadeSession(1));
    EXPECT_EQ(none.Size(), 0u);
}

TEST(TlsSessionCache, OldSessionsAreNotOffered)
{
    TlsSessionCache cache;
    cache.Keep("old:1", MadeSession(1, TlsSessionCache::MaxAgeSeconds + 60));
    cache.Keep("young:1", MadeSession(2, 60));
    TlsSessionCache::Session ticket = MadeSession(3, 120);
    ticket->ticket = static_cast<unsigned char*>(std::calloc(1, 16));
    ticket->ticket_len = 16;
    ticket->ticket_lifetime = 60; // the server said the ticket lasts a minute
    cache.Keep("ticket:1", std::move(ticket));
    EXPECT_EQ(Offering::MarkOffered(cache, "old:1"), -1);
    EXPECT_EQ(Offering::MarkOffered(cache, "ticket:1"), -1);
    EXPECT_EQ(Offering::MarkOffered(cache, "young:1"), 2);
    EXPECT_EQ(cache.Size(), 1u);
}

// ---------------------------------------------------------------------------
// Real connections.

// A TLS server of the test's own on 127.0.0.1 that resumes sessions by session id
// (a session cache) or by session tickets, and counts its full handshakes and
// the sessions that clients offer it. Each connection is served on the server's
// thread: the handshake, then one request (up to its blank line) is answered
// with a short HTTP response and the connection is closed.
class CountingTlsServer {
public:
    enum class Resumption { SessionIds, Tickets };

    CountingTlsServer(const korvex::test::TestCredentials& credentials, Resumption resumption)
        : m_resumption(resumption)
    {
        mbedtls_net_init(&m_listener);
        if (mbedtls_net_bind(&m_listener, "127.0.0.1", "0", MBEDTLS_NET_PROTO_TCP) != 0)
            throw std::runtime_error("the test server cannot listen");
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        getsockname(m_listener.fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        Restart(credentials);
        m_thread = std::thread([this] { Serve(); });
    }

    ~CountingTlsServer()
    {
        m_stopping = true;
        shutdown(m_listener.fd, SHUT_RDWR);
        m_thread.join();
        mbedtls_net_free(&m_listener);
    }

    CountingTlsServer(const CountingTlsServer&) = delete;
    CountingTlsServer& operator=(const CountingTlsServer&) = delete;

    // The server as if restarted with other credentials on the same port: a new
    // key, certificate, session cache and ticket key.
    void Restart(const korvex::test::TestCredentials& credentials)
    {
        auto state = std::make_shared<State>(*this, credentials);
        std::lock_guard<std::mutex> guard(m_lock);
        m_state = std::move(state);
    }

    int Port() const { return m_port; }
    int FullHandshakes() const { return m_fullHandshakes; }
    int OfferedSessions() const { return m_offeredSessions; }
    int CompletedHandshakes() const { return m_completedHandshakes; }

private:
    struct State {
        CountingTlsServer& server;
        mbedtls_entropy_context entropy;
        mbedtls_ctr_drbg_context drbg;
        mbedtls_ssl_config config;
        mbedtls_x509_crt certificate;
        mbedtls_pk_context key;
        mbedtls_ssl_cache_context cache;
        mbedtls_ssl_ticket_context tickets;

        State(CountingTlsServer& owner, const korvex::test::TestCredentials& credentials) : server(owner)
        {
            mbedtls_entropy_init(&entropy);
            mbedtls_ctr_drbg_init(&drbg);
            mbedtls_ssl_config_init(&config);
            mbedtls_x509_crt_init(&certificate);
            mbedtls_pk_init(&key);
            mbedtls_ssl_cache_init(&cache);
            mbedtls_ssl_ticket_init(&tickets);
            const std::string certificatePem = credentials.certificatePem;
            const std::string keyPem = credentials.keyPem;
            bool ready = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0) == 0
                && mbedtls_x509_crt_parse(&certificate, Bytes(certificatePem), certificatePem.size() + 1) == 0
                && mbedtls_pk_parse_key(&key, Bytes(keyPem), keyPem.size() + 1, nullptr, 0) == 0
                && mbedtls_ssl_config_defaults(&config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM,
                       MBEDTLS_SSL_PRESET_DEFAULT) == 0
                && mbedtls_ssl_conf_own_cert(&config, &certificate, &key) == 0;
            mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &drbg);
            mbedtls_ssl_conf_read_timeout(&config, 20000);
            if (owner.m_resumption == Resumption::SessionIds) {
                mbedtls_ssl_conf_session_cache(&config, this, CacheGet, CacheSet);
            } else {
                ready = ready
                    && mbedtls_ssl_ticket_setup(&tickets, mbedtls_ctr_drbg_random, &drbg, MBEDTLS_CIPHER_AES_256_GCM, 3600) == 0;
                mbedtls_ssl_conf_session_tickets_cb(&config, TicketWrite, TicketParse, this);
            }
            if (!ready)
                throw std::runtime_error("the test server cannot be set up");
        }

        ~State()
        {
            mbedtls_ssl_ticket_free(&tickets);
            mbedtls_ssl_cache_free(&cache);
            mbedtls_ssl_config_free(&config);
            mbedtls_pk_free(&key);
            mbedtls_x509_crt_free(&certificate);
            mbedtls_ctr_drbg_free(&drbg);
            mbedtls_entropy_free(&entropy);
        }

        static const unsigned char* Bytes(const std::string& text)
        {
            return reinterpret_cast<const unsigned char*>(text.c_str());
        }

        // Session ids: the server looks up every id a client offers and stores the
        // session of every full handshake.
        static int CacheGet(void* self, mbedtls_ssl_session* session)
        {
            auto* state = static_cast<State*>(self);
            ++state->server.m_offeredSessions;
            return mbedtls_ssl_cache_get(&state->cache, session);
        }
        static int CacheSet(void* self, const mbedtls_ssl_session* session)
        {
            auto* state = static_cast<State*>(self);
            ++state->server.m_fullHandshakes;
            return mbedtls_ssl_cache_set(&state->cache, session);
        }
        // Tickets: a new ticket is written after every full handshake (a resumed one
        // keeps the ticket it came with), and every ticket a client offers is read.
        static int TicketWrite(void* self, const mbedtls_ssl_session* session, unsigned char* start,
            const unsigned char* end, size_t* length, uint32_t* lifetime)
        {
            auto* state = static_cast<State*>(self);
            ++state->server.m_fullHandshakes;
            return mbedtls_ssl_ticket_write(&state->tickets, session, start, end, length, lifetime);
        }
        static int TicketParse(void* self, mbedtls_ssl_session* session, unsigned char* buffer, size_t length)
        {
            auto* state = static_cast<State*>(self);
            ++state->server.m_offeredSessions;
            return mbedtls_ssl_ticket_parse(&state->tickets, session, buffer, length);
        }
    };

    void Serve()
    {
        while (!m_stopping) {
            mbedtls_net_context client;
            mbedtls_net_init(&client);
            if (mbedtls_net_accept(&m_listener, &client, nullptr, 0, nullptr) == 0) {
                std::shared_ptr<State> state;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    state = m_state;
                }
                ServeOne(*state, client);
            }
            mbedtls_net_free(&client);
        }
    }

    void ServeOne(State& state, mbedtls_net_context& client)
    {
        mbedtls_ssl_context ssl;
        mbedtls_ssl_init(&ssl);
        if (mbedtls_ssl_setup(&ssl, &state.config) == 0) {
            mbedtls_ssl_set_bio(&ssl, &client, mbedtls_net_send, nullptr, mbedtls_net_recv_timeout);
            if (mbedtls_ssl_handshake(&ssl) == 0) {
                ++m_completedHandshakes;
                Answer(ssl);
            }
        }
        mbedtls_ssl_free(&ssl);
    }

    static void Answer(mbedtls_ssl_context& ssl)
    {
        std::string request;
        unsigned char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int count = mbedtls_ssl_read(&ssl, buffer, sizeof buffer);
            if (count <= 0)
                return;
            request.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
        }
        const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(response.data()), response.size());
        mbedtls_ssl_close_notify(&ssl);
    }

    const Resumption m_resumption;
    mbedtls_net_context m_listener;
    int m_port = 0;
    std::mutex m_lock;
    std::shared_ptr<State> m_state;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_fullHandshakes{0};
    std::atomic<int> m_offeredSessions{0};
    std::atomic<int> m_completedHandshakes{0};
    std::thread m_thread;
};

void PrintTo(CountingTlsServer::Resumption resumption, std::ostream* out)
{
    *out << (resumption == CountingTlsServer::Resumption::SessionIds ? "session ids" : "tickets");
}

class TlsResumption : public testing::TestWithParam<CountingTlsServer::Resumption> {
protected:
    static void SetUpTestSuite()
    {
        authority = new korvex::test::TestCertificateAuthority("Korvex Test CA");
        stranger = new korvex::test::TestCertificateAuthority("Unknown CA");
        good = new korvex::test::TestCredentials(authority->IssueServer("localhost", {"localhost", "127.0.0.1"}));
        renewed = new korvex::test::TestCredentials(authority->IssueServer("localhost", {"localhost", "127.0.0.1"}));
        untrusted = new korvex::test::TestCredentials(stranger->IssueServer("localhost", {"localhost", "127.0.0.1"}));
    }

    static void TearDownTestSuite()
    {
        delete untrusted;
        delete renewed;
        delete good;
        delete stranger;
        delete authority;
    }

    void SetUp() override
    {
        korvex::test::WriteFile(m_folder / "ca.pem", authority->CertificatePem());
        m_trust = std::make_unique<korvex::test::ScopedEnvironment>(
            Platform::ExtraCaFileVariable, (m_folder / "ca.pem").string());
        Socket::Cleanup();
        m_server = std::make_unique<CountingTlsServer>(*good, GetParam());
    }

    void TearDown() override
    {
        m_server.reset();
        m_trust.reset();
        Socket::Cleanup();
    }

    // One request on a new connection to the server by the host name; throws what
    // the handshake throws.
    void Exchange(const char* host)
    {
        Socket client;
        client.Connect("127.0.0.1", m_server->Port());
        client.PerformSSLHandshake(host);
        char info[64] = "stale";
        EXPECT_EQ(client.GetVerificationInfo(info, sizeof info), 0);
        EXPECT_STREQ(info, "");
        const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
        client.Send(request.data(), request.size());
        std::string response;
        char buffer[256];
        for (int64_t count; (count = client.Receive(buffer, sizeof buffer, 20000)) > 0;)
            response.append(buffer, static_cast<size_t>(count));
        EXPECT_NE(response.find("\r\n\r\nok"), std::string::npos) << response;
    }

    // The server's count of full handshakes and of sessions offered to it.
    std::string Counts() const
    {
        return "full " + std::to_string(m_server->FullHandshakes()) + ", offered "
            + std::to_string(m_server->OfferedSessions());
    }

    static korvex::test::TestCertificateAuthority* authority;
    static korvex::test::TestCertificateAuthority* stranger;
    static korvex::test::TestCredentials* good;
    static korvex::test::TestCredentials* renewed;
    static korvex::test::TestCredentials* untrusted;

    korvex::test::TempDir m_folder;
    std::unique_ptr<korvex::test::ScopedEnvironment> m_trust;
    std::unique_ptr<CountingTlsServer> m_server;
};

korvex::test::TestCertificateAuthority* TlsResumption::authority = nullptr;
korvex::test::TestCertificateAuthority* TlsResumption::stranger = nullptr;
korvex::test::TestCredentials* TlsResumption::good = nullptr;
korvex::test::TestCredentials* TlsResumption::renewed = nullptr;
korvex::test::TestCredentials* TlsResumption::untrusted = nullptr;

TEST_P(TlsResumption, SecondConnectionResumesTheSession)
{
    Exchange("127.0.0.1");
    EXPECT_EQ(Counts(), "full 1, offered 0");
    Exchange("127.0.0.1");
    Exchange("127.0.0.1");
    EXPECT_EQ(m_server->CompletedHandshakes(), 3);
    EXPECT_EQ(Counts(), "full 1, offered 2") << "the later connections resume";
}

TEST_P(TlsResumption, ChangedCertificateIsVerifiedAgain)
{
    Exchange("127.0.0.1");
    // The server comes back with a certificate the client does not trust: it
    // cannot resume the old session, and the new certificate is refused (the
    // refused handshake does not complete).
    m_server->Restart(*untrusted);
    try {
        Exchange("127.0.0.1");
        ADD_FAILURE() << "the untrusted certificate was accepted";
    } catch (const Network::KXSocketException& error) {
        EXPECT_NE(std::string(error.what()).find("mbedtls verification failed: "), std::string::npos) << error.what();
    }
    EXPECT_EQ(Counts(), "full 1, offered 1");
    // Renewed with a trusted certificate: a full handshake verifies it, and the
    // failed server's session was not kept to be offered again.
    m_server->Restart(*renewed);
    Exchange("127.0.0.1");
    EXPECT_EQ(Counts(), "full 2, offered 1");
    Exchange("127.0.0.1");
    EXPECT_EQ(Counts(), "full 2, offered 2");
}

TEST_P(TlsResumption, AnotherHostIsOfferedNoSession)
{
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    // The same server under two names: each name has its own session.
    Exchange("localhost");
    Exchange("127.0.0.1");
    EXPECT_EQ(Counts(), "full 2, offered 0");
    Exchange("localhost");
    Exchange("127.0.0.1");
    EXPECT_EQ(Counts(), "full 2, offered 2");
    // And another port of the same host is another server.
    CountingTlsServer other(*good, GetParam());
    Socket client;
    client.Connect("127.0.0.1", other.Port());
    client.PerformSSLHandshake("127.0.0.1");
    EXPECT_EQ(other.OfferedSessions(), 0);
}

TEST_P(TlsResumption, CleanupForgetsTheSessions)
{
    Exchange("127.0.0.1");
    Socket::Cleanup();
    Exchange("127.0.0.1");
    EXPECT_EQ(Counts(), "full 2, offered 0");
}

TEST_P(TlsResumption, FreshConnectionPoolsOfTheClientResume)
{
    // Each request on a pool of its own, so each opens a new connection.
    for (int i = 0; i < 3; ++i) {
        DefaultSocketFactory pool;
        HTTPConnector connector(URI("https://127.0.0.1:" + std::to_string(m_server->Port()) + "/"), nullptr);
        connector.SetSocketFactory(pool);
        EXPECT_EQ(connector.GetReceivedBody(), "ok");
    }
    EXPECT_EQ(m_server->CompletedHandshakes(), 3);
    EXPECT_EQ(Counts(), "full 1, offered 2");
}

INSTANTIATE_TEST_SUITE_P(ByIdAndByTicket, TlsResumption,
    testing::Values(CountingTlsServer::Resumption::SessionIds, CountingTlsServer::Resumption::Tickets),
    [](const testing::TestParamInfo<CountingTlsServer::Resumption>& info) {
        return info.param == CountingTlsServer::Resumption::SessionIds ? "SessionIds" : "Tickets";
    });

} // namespace
