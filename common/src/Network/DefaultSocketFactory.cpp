/*
 * Lends sockets from one locked list in which an entry stays while a caller uses its socket.
 * GetConnection takes a matching idle entry or opens a socket and adds it; ReleaseConnection makes
 * the entry idle with an expiry, or deletes it. The pool owns what it hands out, so callers return
 * a socket through ReleaseConnection and do not delete it themselves.
 */
#include "Network/DefaultSocketFactory.h"

#include <algorithm>

#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "Network/Proxy.h"
#include "Network/ProxyTraversal.h"
#include "Network/Socket.h"

DefaultSocketFactory::DefaultSocketFactory(Clock clock)
    : m_proxy(std::make_unique<Proxy>())
    , m_clock(std::move(clock))
{
}

// Sockets still in use are deleted too, so no caller may hold one by this time.
DefaultSocketFactory::~DefaultSocketFactory()
{
    MTUtils::LockedSection section(m_lock);
    for (PoolEntry& entry : m_entries)
        delete entry.socket;
    m_entries.clear();
}

int64_t DefaultSocketFactory::Now() const
{
    return m_clock ? m_clock() : CUtils::GetCurrentTimeMicro();
}

Proxy& DefaultSocketFactory::GetProxy()
{
    return *m_proxy;
}

// False makes CredentialCache::RequestCredentials give up at the first ask, so with this object as
// authenticator only cached logins can serve.
bool DefaultSocketFactory::GetCredentialsForRealm(const std::wstring& /*resource*/, bool /*proxyLogin*/,
    const std::wstring& /*realm*/, TLastError /*lastError*/, std::wstring& /*userName*/, std::wstring& /*password*/)
{
    return false;
}

void DefaultSocketFactory::DeleteEntry(Entries::iterator entry)
{
    delete entry->socket;
    m_entries.erase(entry);
}

void DefaultSocketFactory::Sweep(int64_t now)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        // Steps on before the entry may be erased; erasing from a list invalidates only the
        // iterator of the erased element.
        auto current = entry++;
        if (current->inUse)
            continue;
        // An expiry of 0 means no time limit, and an entry that expires exactly now is still kept.
        if (!current->socket->IsConnected() || (current->expiry != 0 && current->expiry < now))
            DeleteEntry(current);
    }
}

void DefaultSocketFactory::TrimIdle()
{
    size_t idle = static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const PoolEntry& entry) { return !entry.inUse; }));
    while (idle > MaxIdleConnections) {
        auto oldest = m_entries.end();
        for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
            if (!entry->inUse && (oldest == m_entries.end() || entry->expiry < oldest->expiry))
                oldest = entry;
        }
        // The loop runs only with more than MaxIdleConnections idle entries, so the search has
        // found one and oldest is not end().
        DeleteEntry(oldest);
        --idle;
    }
}

const URI& DefaultSocketFactory::KeyOf(const std::string& url, int port)
{
    // The returned reference points into m_lastKey, which the next call with another URL or port
    // replaces. It is valid only under the lock, so GetConnection copies it before opening.
    if (!m_lastKey || url != m_lastUrl || port != m_lastPort) {
        URI key(url);
        if (port != -1)
            key.SetHostPort(port);
        m_lastKey = std::move(key);
        m_lastUrl = url;
        m_lastPort = port;
    }
    return *m_lastKey;
}

Network::Socket* DefaultSocketFactory::GetConnection(const std::string& url, int port, Proxy* proxy,
    WebAuthenticator* authenticator, int timeoutMs)
{
    std::optional<URI> key;
    {
        MTUtils::LockedSection section(m_lock);
        const URI& wanted = KeyOf(url, port);
        Sweep(Now());
        for (PoolEntry& entry : m_entries) {
            if (entry.inUse || !entry.key.HostEquals(wanted))
                continue;
            // Sweep and TrimIdle pass over entries in use, so the socket cannot be deleted while
            // it is lent out.
            entry.inUse = true;
            entry.expiry = 0;
            // A new entry starts at 0 and its first reuse makes it 1, which is what
            // IsReusedConnection tests.
            ++entry.uses;
            return entry.socket;
        }
        key.emplace(wanted);
    }
    // Opening may take long (name look-up, proxies, TLS): without the lock.
    Network::Socket* socket = ProxyTraversal::OpenConnection(*key, proxy ? *proxy : *m_proxy,
        authenticator ? *authenticator : static_cast<WebAuthenticator&>(*this), m_credentials, timeoutMs);
    // Another thread may have opened a connection to the same target meanwhile; both entries are
    // kept.
    MTUtils::LockedSection section(m_lock);
    m_entries.push_back(PoolEntry{socket, std::move(*key), true, 0, 0});
    return socket;
}

void DefaultSocketFactory::ReleaseConnection(Network::Socket* socket, int keepAliveSeconds)
{
    if (socket == nullptr)
        return;
    MTUtils::LockedSection section(m_lock);
    int64_t now = Now();
    auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [socket](const PoolEntry& entry) { return entry.socket == socket; });
    if (found != m_entries.end() && socket->IsConnected() && keepAliveSeconds > 0) {
        found->inUse = false;
        // Widened before multiplying, as a 32-bit int would overflow from 2148 seconds on. With
        // now at 1000000 and 5 seconds, the expiry is 6000000.
        found->expiry = now + static_cast<int64_t>(keepAliveSeconds) * 1000000;
    } else if (found != m_entries.end()) {
        DeleteEntry(found);
    } else {
        // A socket the pool does not list is deleted as well: releasing gives up ownership in
        // every case.
        delete socket;
    }
    // Sweeping first keeps expired entries from counting towards the idle limit and pushing out
    // usable ones.
    Sweep(now);
    TrimIdle();
}

bool DefaultSocketFactory::IsReusedConnection(const Network::Socket* socket)
{
    MTUtils::LockedSection section(m_lock);
    for (const PoolEntry& entry : m_entries) {
        if (entry.socket == socket)
            return entry.uses > 0;
    }
    return false;
}

size_t DefaultSocketFactory::GetEntryCount()
{
    MTUtils::LockedSection section(m_lock);
    return m_entries.size();
}

size_t DefaultSocketFactory::GetIdleCount()
{
    MTUtils::LockedSection section(m_lock);
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const PoolEntry& entry) { return !entry.inUse; }));
}
