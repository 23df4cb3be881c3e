/*
 * Keeps TLS sessions in a list ordered by last use, guarded by one mutex. A client calls Offer
 * before its handshake; after a verified one it passes the result of SessionOf to Keep, after a
 * failed one it calls Forget. Lookups walk the list from the front, so their cost is bounded by
 * the capacity.
 */
#include "Network/TlsSessionCache.h"

#include <mbedtls/platform_time.h>

#include "Text/AsciiCase.h"

namespace Network {

namespace {

// Whether the server may still resume the session: not older than the cache's
// bound, nor than the lifetime the server gave its ticket.
bool IsFresh(const mbedtls_ssl_session& session)
{
    const long long age = static_cast<long long>(mbedtls_time(nullptr)) - static_cast<long long>(session.start);
    // A negative age means the clock was set back, so the real age is unknown.
    if (age < 0 || age > TlsSessionCache::MaxAgeSeconds)
        return false;
    // The ticket's lifetime can shorten the bound: with 7200 seconds, a session aged 10000 is
    // dropped although the cache itself would allow 86400.
    return session.ticket_len == 0 || session.ticket_lifetime == 0 || age <= static_cast<long long>(session.ticket_lifetime);
}

} // namespace

void TlsSessionCache::SessionDeleter::operator()(mbedtls_ssl_session* session) const
{
    mbedtls_ssl_session_free(session);
    delete session;
}

TlsSessionCache::Session TlsSessionCache::SessionOf(const mbedtls_ssl_context& ssl)
{
    Session session(new mbedtls_ssl_session);
    mbedtls_ssl_session_init(session.get());
    if (mbedtls_ssl_get_session(&ssl, session.get()) != 0 || (session->id_len == 0 && session->ticket_len == 0))
        return nullptr;
    return session;
}

TlsSessionCache::TlsSessionCache(size_t capacity) : m_capacity(capacity)
{
}

TlsSessionCache::~TlsSessionCache() = default;

std::string TlsSessionCache::Key(const std::string& host, int port)
{
    std::string key;
    // Room for the colon and a port of up to five digits.
    key.reserve(host.size() + 6);
    for (char c : host)
        key += AsciiLower(c);
    return key + ":" + std::to_string(port);
}

TlsSessionCache::Entries::iterator TlsSessionCache::Find(const std::string& key)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (entry->key == key)
            return entry;
    }
    return m_entries.end();
}

bool TlsSessionCache::Offer(const std::string& key, mbedtls_ssl_context& ssl)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto entry = Find(key);
    if (entry == m_entries.end())
        return false;
    if (!IsFresh(*entry->session)) {
        m_entries.erase(entry);
        return false;
    }
    // Relinks the node at the front without copying the session; the iterator stays valid for the
    // next line.
    m_entries.splice(m_entries.begin(), m_entries, entry);
    return mbedtls_ssl_set_session(&ssl, entry->session.get()) == 0;
}

void TlsSessionCache::Keep(const std::string& key, Session session)
{
    // Forget takes the lock itself, so it has to run before the guard below: std::mutex is not
    // recursive.
    if (!session || m_capacity == 0) {
        Forget(key);
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    auto entry = Find(key);
    if (entry != m_entries.end()) {
        entry->session = std::move(session);
        m_entries.splice(m_entries.begin(), m_entries, entry);
        return;
    }
    m_entries.push_front(Entry{key, std::move(session)});
    if (m_entries.size() > m_capacity)
        m_entries.pop_back();
}

void TlsSessionCache::Forget(const std::string& key)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto entry = Find(key);
    if (entry != m_entries.end())
        m_entries.erase(entry);
}

size_t TlsSessionCache::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries.size();
}

} // namespace Network
