/*
 * Opens a tunnel through a proxy by sending one CONNECT request and judging the head of the
 * answer. Establish first tries a login the cache already holds; on a 407 it marks that resource
 * rejected, picks one challenge from the answer and requests credentials for it. The new login is
 * not sent on the same socket: the caller connects again, and the next call takes it from the
 * cache. Buffers that held a password or login are wiped along the way.
 */
#include "Network/HTTPProxyTunnel.h"

#include "Crypto/SecretWipe.h"
#include "Library/utils.h"
#include "Network/CredentialCache.h"
#include "Network/HTTPHeaders.h"
#include "Network/HTTPInputStream.h"
#include "Network/KXHTTPException.h"
#include "Network/Socket.h"

namespace {

const char* const Blanks = " \r\n\t";

} // namespace

// Takes the word before the first blank as the scheme and reads the rest as name=value pieces.
// From `Basic realm="Office"` the word is Basic and the one piece gives the realm Office without
// its quotes. The realm comes back empty when no piece names it.
bool HTTPProxyTunnel::ParseProxyAuthenticate(const std::string& value, int& scheme, std::wstring& realm)
{
    size_t blank = value.find(' ');
    if (blank == std::string::npos)
        return false;
    std::string word = value.substr(0, blank);
    if (CUtils::StringsEqualsCaseInsensitive(word, "Basic"))
        scheme = CredentialCache::ESchemeBasic;
    else if (word == "NTLM")
        scheme = CredentialCache::ESchemeNTLM;
    else
        return false;
    realm.clear();
    for (const std::string& piece : CUtils::Split(value.substr(blank + 1), ';', false, false)) {
        std::string item = CUtils::Trim(piece, Blanks);
        size_t equals = item.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = CUtils::Trim(item.substr(0, equals), Blanks);
        if (CUtils::StringsEqualsCaseInsensitive(name, "realm"))
            realm = CUtils::StringUTF8ToWstring(CUtils::RemoveQuotes(CUtils::Trim(item.substr(equals + 1), Blanks), '"'));
    }
    return true;
}

bool HTTPProxyTunnel::ChooseChallenge(const HTTPHeaders& answer, int& scheme, std::wstring& realm)
{
    bool found = false;
    for (const std::string& value : answer.GetHeaders("Proxy-Authenticate")) {
        int offered = 0;
        std::wstring offeredRealm;
        if (!ParseProxyAuthenticate(value, offered, offeredRealm))
            continue;
        // The first understood challenge is kept until a Basic one replaces it: NTLM followed by
        // Basic ends as Basic, while NTLM alone stays NTLM. Both outputs stay untouched when
        // nothing is understood.
        if (!found || offered == CredentialCache::ESchemeBasic) {
            scheme = offered;
            realm = offeredRealm;
            found = true;
        }
        if (offered == CredentialCache::ESchemeBasic)
            break;
    }
    return found;
}

bool HTTPProxyTunnel::RequestLogin(CredentialCache& credentials, WebAuthenticator& authenticator,
    const std::wstring& resource, int scheme, const std::wstring& realm, std::string& headerValue)
{
    std::string userName;
    std::string password;
    if (!credentials.RequestCredentials(&authenticator, resource, scheme, true, realm, userName, password))
        return false;
    // Credentials given through the credentials route carry no scheme of their
    // own; they serve Basic as well.
    if (scheme != CredentialCache::ESchemeBasic && scheme != CredentialCache::ESchemeAskAlways) {
        // The exception leaves the function early, so the password is wiped here as well.
        SecretWipe::Wipe(password);
        throw KXException("Unsupported authentication method");
    }
    std::string joined = userName + ":" + password;
    headerValue = "Basic " + CUtils::Base64Encode(joined);
    // headerValue still carries the same login in Base64, which is readable by anyone; wiping it
    // is left to the caller.
    SecretWipe::Wipe(joined);
    SecretWipe::Wipe(password);
    return true;
}

bool HTTPProxyTunnel::Establish(Network::Socket& socket, const std::string& server, int port,
    const std::wstring& resource, CredentialCache& credentials, WebAuthenticator& authenticator, int timeoutMs)
{
    const std::string target = server + ":" + std::to_string(port);
    HTTPHeaders headers;
    headers.SetHeader("Host", target);
    headers.SetHeader("Proxy-Connection", "keep-alive");
    std::string login;
    if (RequestLogin(credentials, authenticator, resource, CredentialCache::ESchemeCachedOnly, L"", login))
        headers.SetHeader("Proxy-Authorization", login);
    SecretWipe::Wipe(login);
    std::string request = "CONNECT " + target + " HTTP/1.1\r\n";
    headers.AppendHeaderLines(request);
    headers.Clear();
    request += "\r\n";
    // The request text may contain the login, so it is wiped on a failed send too.
    try {
        socket.Send(request.data(), request.size());
    } catch (...) {
        SecretWipe::Wipe(request);
        throw;
    }
    SecretWipe::Wipe(request);

    HTTPInputStream answerStream(&socket.GetInputStream(), "GET");
    answerStream.BoundResponseHead(timeoutMs);
    // The answer lives inside answerStream, so it is used only while that stream exists.
    const HTTPHeaders& answer = answerStream.ReadHeaders();
    const int status = answer.GetStatusCode();
    if (status == 200)
        return true;
    if (status == 407) {
        // Done before credentials are requested again, so that the cache already knows of the
        // refusal.
        credentials.MarkRejected(resource);
        int scheme = 0;
        std::wstring realm;
        if (ChooseChallenge(answer, scheme, realm)
            && RequestLogin(credentials, authenticator, resource, scheme, realm, login)) {
            // Only the success matters here; the header value itself is dropped.
            SecretWipe::Wipe(login);
            return false;
        }
        throw Network::KXHTTPException(
            407, "Proxy authentication is required. Valid credentials not provided.", answer.GetReasonPhrase());
    }
    throw Network::KXHTTPException(status, "Failed to establish CONNECT tunel connection", answer.GetReasonPhrase());
}
