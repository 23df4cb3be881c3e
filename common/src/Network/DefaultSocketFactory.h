#pragma once
// The process-wide keep-alive pool: hands out an idle, still-open connection to
// the same target (protocol, server, port and path) when it has one, opens a new
// one through the proxy list otherwise, and takes connections back for the
// keep-alive time the server announced. Expired and closed idle connections are
// swept on every call, and at most MaxIdleConnections stay idle.
//
// It owns the process-wide proxy configuration and the credential cache of proxy
// logins; as an authenticator it never gives credentials.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"
#include "Network/CredentialCache.h"
#include "Network/SocketFactory.h"
#include "Network/URI.h"
#include "Network/WebAuthenticator.h"

class DLLExport DefaultSocketFactory : public SocketFactory, public WebAuthenticator {
public:
    // Microseconds of a clock; the system clock unless a test gives its own.
    using Clock = std::function<int64_t()>;

    // Idle connections kept at most; the ones closest to expiry go first.
    static constexpr size_t MaxIdleConnections = 32;

    explicit DefaultSocketFactory(Clock clock = Clock());
    ~DefaultSocketFactory() override;
    DefaultSocketFactory(const DefaultSocketFactory&) = delete;
    DefaultSocketFactory& operator=(const DefaultSocketFactory&) = delete;

    using SocketFactory::GetConnection;
    Network::Socket* GetConnection(const std::string& url, int port, Proxy* proxy, WebAuthenticator* authenticator,
        int timeoutMs) override;
    void ReleaseConnection(Network::Socket* socket, int keepAliveSeconds) override;
    Proxy& GetProxy() override;
    bool IsReusedConnection(const Network::Socket* socket) override;

    CredentialCache& GetCredentialCache() { return m_credentials; }

    // Never gives credentials.
    bool GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
        TLastError lastError, std::wstring& userName, std::wstring& password) override;

    // For tests and diagnostics: entries in the list, and of them the idle ones.
    size_t GetEntryCount();
    size_t GetIdleCount();

private:
    struct PoolEntry {
        Network::Socket* socket;
        URI key;
        bool inUse;
        int64_t expiry;
        int uses;
    };
    using Entries = std::list<PoolEntry>;

    int64_t Now() const;
    // Under the lock: the pool's key of the URL with the port (-1: the URL's). A
    // client asks for the same URL again and again: the last one is kept parsed.
    const URI& KeyOf(const std::string& url, int port);
    // Under the lock: removes idle entries that expired or whose connection closed.
    void Sweep(int64_t now);
    // Under the lock: closes the idle entries beyond the limit.
    void TrimIdle();
    void DeleteEntry(Entries::iterator entry);

    MTUtils::Mutex m_lock;
    Entries m_entries;
    std::unique_ptr<Proxy> m_proxy;
    CredentialCache m_credentials;
    Clock m_clock;
    std::string m_lastUrl;
    int m_lastPort = -1;
    std::optional<URI> m_lastKey;
};
