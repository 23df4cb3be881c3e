#pragma once
// The TLS sessions of client connections, kept per server (host name and port) so
// that the next connection to the same server resumes its session (by session id
// or session ticket) instead of making a full handshake with a new key exchange.
//
// Only sessions of handshakes that verified the server are kept, and a server is
// only ever offered its own session: the key names the host exactly as the
// connection named it for verification, and the port. A server that does not
// resume gets a full handshake, and its certificate is verified as on a first
// connection. The cache is bounded (the least recently used server goes first)
// and a session older than MaxAgeSeconds is not offered. Sessions hold the secret
// of their connections: they are wiped when they are replaced or dropped and when
// the cache goes. Safe to use from several threads.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include <mbedtls/ssl.h>

#include "Library/DLLExport.h"

namespace Network {

class DLLExport TlsSessionCache {
public:
    // Servers whose sessions are kept at most.
    static constexpr size_t DefaultCapacity = 64;
    // How long after its full handshake a session is offered at most.
    static constexpr long long MaxAgeSeconds = 24 * 60 * 60;

    explicit TlsSessionCache(size_t capacity = DefaultCapacity);
    ~TlsSessionCache();
    TlsSessionCache(const TlsSessionCache&) = delete;
    TlsSessionCache& operator=(const TlsSessionCache&) = delete;

    // The key of a server: the host name in lower case and the port.
    static std::string Key(const std::string& host, int port);

    struct SessionDeleter {
        // Frees what the session refers to and overwrites it, secrets included.
        void operator()(mbedtls_ssl_session* session) const;
    };
    using Session = std::unique_ptr<mbedtls_ssl_session, SessionDeleter>;

    // A copy of the session of a connection whose handshake completed; null
    // when the server cannot resume it (it gave neither a session id nor a ticket).
    static Session SessionOf(const mbedtls_ssl_context& ssl);

    // Offers the server's kept session to a connection before its handshake;
    // false when there is none to offer.
    bool Offer(const std::string& key, mbedtls_ssl_context& ssl);
    // Keeps the session of a connection whose handshake verified the server; a
    // null session drops the one kept.
    void Keep(const std::string& key, Session session);
    // Drops the server's session (its handshake failed).
    void Forget(const std::string& key);

    size_t Size() const;

private:
    struct Entry {
        std::string key;
        Session session;
    };
    using Entries = std::list<Entry>;

    // Under the lock: the server's entry, or the end.
    Entries::iterator Find(const std::string& key);

    const size_t m_capacity;
    mutable std::mutex m_lock;
    // Most recently used first.
    Entries m_entries;
};

} // namespace Network
