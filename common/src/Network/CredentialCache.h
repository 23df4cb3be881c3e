#pragma once
// Proxy logins by resource (the proxy's "host:port"), shared by every thread of
// the process. Credentials come from a WebAuthenticator and are checked before
// they are stored; a proxy that rejects them marks them for asking again.
// Passwords are wiped when replaced or forgotten, and never logged.
#include <map>
#include <string>

#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"
#include "Network/WebAuthenticator.h"

class DLLExport CredentialCache {
public:
    // Authentication schemes.
    enum TScheme : int {
        ESchemeAskAlways = -1, // an explicit request: ask even when credentials are cached
        ESchemeCachedOnly = -2, // use cached credentials only, never ask
        ESchemeSocks5 = 2,     // SOCKS5 user name and password
        ESchemeBasic = 257,
        ESchemeNTLM = 258,
    };

    // How often the authenticator is asked within one request at most.
    static constexpr int MaxAsks = 10;

    CredentialCache() = default;
    ~CredentialCache();
    CredentialCache(const CredentialCache&) = delete;
    CredentialCache& operator=(const CredentialCache&) = delete;

    // The credentials route's entry: asks the authenticator even when the
    // resource has credentials, and stores an acceptable answer.
    bool GetCredentialsForRealm(WebAuthenticator* authenticator, const std::wstring& resource, bool proxyLogin,
        const std::wstring& realm, std::wstring& userName, std::wstring& password);

    // Credentials for the resource in the given scheme: cached ones that were not
    // rejected at once (scheme becomes the stored one), otherwise asked for (not
    // with ESchemeCachedOnly) and checked for the scheme. Null authenticator: no asking.
    bool RequestCredentials(WebAuthenticator* authenticator, const std::wstring& resource, int& scheme,
        bool proxyLogin, const std::wstring& realm, std::string& userName, std::string& password);

    bool HasEntry(const std::wstring& resource);
    // Marks the resource's credentials as rejected; creates an empty entry when
    // there is none.
    void MarkRejected(const std::wstring& resource);
    // Forgets the resource's credentials.
    void Remove(const std::wstring& resource);
    void Clear();

private:
    struct Entry {
        int scheme = 0;
        std::string userName;
        std::string password;
        bool rejected = false;
        bool proxyLogin = false;
    };

    // Under the lock: answers at once (true) or tells how the asking starts.
    bool Lookup(const std::wstring& resource, int& scheme, std::string& userName, std::string& password,
        WebAuthenticator::TLastError& start);
    void Store(const std::wstring& resource, int scheme, const std::string& userName, const std::string& password,
        bool proxyLogin);
    // Whether an answer fits the scheme; otherwise the reason to ask again, or
    // `finished` when the scheme cannot be answered at all.
    static bool Accepts(int scheme, const std::string& userName, const std::string& password,
        WebAuthenticator::TLastError& reason, bool& finished);

    MTUtils::Mutex m_lock;
    std::map<std::wstring, Entry> m_entries;
};
