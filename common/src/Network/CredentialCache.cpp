/*
 * Keeps proxy logins in one map behind a lock and asks a WebAuthenticator when the map holds no
 * usable one. A request goes through Lookup first, then through a loop of asking, checking with
 * Accepts and saving with Store. Lookup and Store each take the lock for themselves, so it is free
 * while the authenticator runs, which may wait on a person. Two threads can therefore ask for the
 * same resource at once, and the later Store wins.
 */
#include "Network/CredentialCache.h"

#include "Crypto/SecretWipe.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"

namespace {

// Refuses tab, CR, LF, an embedded NUL and DEL; a space (0x20) passes.
bool HasControlCharacter(const std::wstring& text)
{
    for (wchar_t character : text) {
        if (character < 0x20 || character == 0x7F)
            return true;
    }
    return false;
}

} // namespace

CredentialCache::~CredentialCache()
{
    Clear();
}

bool CredentialCache::GetCredentialsForRealm(WebAuthenticator* authenticator, const std::wstring& resource,
    bool proxyLogin, const std::wstring& realm, std::wstring& userName, std::wstring& password)
{
    // This value makes Lookup skip a cached login, and Store saves it with the answer, so a later
    // look-up of this resource hands it back as the scheme.
    int scheme = ESchemeAskAlways;
    std::string user;
    std::string secret;
    bool found = RequestCredentials(authenticator, resource, scheme, proxyLogin, realm, user, secret);
    if (found) {
        userName = CUtils::StringUTF8ToWstring(user);
        password = CUtils::StringUTF8ToWstring(secret);
    }
    // Clears only the local UTF-8 copy; the wide password now belongs to the caller, who has to
    // wipe it.
    SecretWipe::Wipe(secret);
    return found;
}

bool CredentialCache::Lookup(const std::wstring& resource, int& scheme, std::string& userName, std::string& password,
    WebAuthenticator::TLastError& start)
{
    MTUtils::LockedSection section(m_lock);
    start = WebAuthenticator::ENoError;
    auto found = m_entries.find(resource);
    if (found == m_entries.end())
        return false;
    Entry& entry = found->second;
    if (scheme == ESchemeAskAlways) {
        // The old login is withdrawn before the new one is known. If the asking then fails, the
        // entry stays rejected and other requests do not get it either.
        entry.rejected = true;
        start = WebAuthenticator::ECredentialsRejected;
        return false;
    }
    if (!entry.rejected) {
        userName = entry.userName;
        password = entry.password;
        scheme = entry.scheme;
        return true;
    }
    // An entry that MarkRejected created has no user name: no login was turned down, so the first
    // ask must not report one as rejected.
    start = entry.userName.empty() ? WebAuthenticator::ENoError : WebAuthenticator::ECredentialsRejected;
    return false;
}

bool CredentialCache::Accepts(int scheme, const std::string& userName, const std::string& password,
    WebAuthenticator::TLastError& reason, bool& finished)
{
    finished = false;
    switch (scheme) {
    // The reader of a Basic login splits at the first colon: user "a:b" with password "c" would
    // arrive as user "a" with password "b:c". A colon in the password does no harm.
    case ESchemeBasic:
        // Basic joins the two with a colon.
        if (userName.find(':') != std::string::npos) {
            reason = WebAuthenticator::EInvalidUserName;
            return false;
        }
        return true;
    // The limits count UTF-8 bytes, not characters: 128 two-byte characters make 256 bytes and are
    // refused.
    case ESchemeSocks5:
        // The SOCKS5 login carries each as a length byte and the bytes.
        if (userName.size() > 255) {
            reason = WebAuthenticator::EInvalidUserName;
            return false;
        }
        if (password.size() > 255) {
            reason = WebAuthenticator::EInvalidPassword;
            return false;
        }
        return true;
    case ESchemeAskAlways:
        return true;
    // ESchemeNTLM ends here: no other answer could fit, so the caller stops asking instead of
    // using up its tries.
    default:
        finished = true;
        return false;
    }
}

bool CredentialCache::RequestCredentials(WebAuthenticator* authenticator, const std::wstring& resource, int& scheme,
    bool proxyLogin, const std::wstring& realm, std::string& userName, std::string& password)
{
    WebAuthenticator::TLastError lastError = WebAuthenticator::ENoError;
    if (Lookup(resource, scheme, userName, password, lastError))
        return true;
    if (scheme == ESchemeCachedOnly || authenticator == nullptr)
        return false;
    // Each refused answer uses up one ask, and its reason goes to the authenticator with the next
    // one through lastError.
    for (int ask = 0; ask < MaxAsks; ++ask) {
        std::wstring wideUser;
        std::wstring widePassword;
        if (!authenticator->GetCredentialsForRealm(resource, proxyLogin, realm, lastError, wideUser, widePassword)) {
            SecretWipe::Wipe(widePassword);
            return false;
        }
        if (HasControlCharacter(wideUser) || HasControlCharacter(widePassword)) {
            // When both texts are bad, the user name is reported first.
            lastError = HasControlCharacter(wideUser) ? WebAuthenticator::EInvalidUserName
                                                      : WebAuthenticator::EInvalidPassword;
            SecretWipe::Wipe(widePassword);
            continue;
        }
        std::string user = CUtils::WstringToStringUTF8(wideUser);
        std::string secret = CUtils::WstringToStringUTF8(widePassword);
        SecretWipe::Wipe(widePassword);
        bool finished = false;
        WebAuthenticator::TLastError reason = WebAuthenticator::ENoError;
        if (!Accepts(scheme, user, secret, reason, finished)) {
            SecretWipe::Wipe(secret);
            if (finished)
                return false;
            lastError = reason;
            continue;
        }
        Store(resource, scheme, user, secret, proxyLogin);
        userName = user;
        password = secret;
        SecretWipe::Wipe(secret);
        return true;
    }
    // Ten answers in a row failed the checks: the request fails.
    return false;
}

void CredentialCache::Store(const std::wstring& resource, int scheme, const std::string& userName,
    const std::string& password, bool proxyLogin)
{
    MTUtils::LockedSection section(m_lock);
    Entry& entry = m_entries[resource];
    // Wiped before the assignment below, which may move to a new buffer or leave the tail of a
    // longer old password in memory.
    SecretWipe::Wipe(entry.password);
    entry.scheme = scheme;
    entry.userName = userName;
    entry.password = password;
    // Clearing the mark is what lets Lookup hand the entry out again.
    entry.rejected = false;
    entry.proxyLogin = proxyLogin;
}

bool CredentialCache::HasEntry(const std::wstring& resource)
{
    MTUtils::LockedSection section(m_lock);
    return m_entries.count(resource) != 0;
}

void CredentialCache::MarkRejected(const std::wstring& resource)
{
    MTUtils::LockedSection section(m_lock);
    // The login itself is kept. For an unknown resource this adds an entry without a user name,
    // and HasEntry is true for it from then on.
    m_entries[resource].rejected = true;
}

void CredentialCache::Remove(const std::wstring& resource)
{
    MTUtils::LockedSection section(m_lock);
    auto found = m_entries.find(resource);
    if (found == m_entries.end())
        return;
    // Erasing frees the string's memory without clearing it, so the wipe has to come first.
    SecretWipe::Wipe(found->second.password);
    m_entries.erase(found);
}

void CredentialCache::Clear()
{
    MTUtils::LockedSection section(m_lock);
    for (auto& [resource, entry] : m_entries)
        SecretWipe::Wipe(entry.password);
    m_entries.clear();
}
