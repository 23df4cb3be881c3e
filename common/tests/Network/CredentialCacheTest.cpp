/*
 * Runs the credential cache and the parser for proxy authentication challenges, with a scripted
 * authenticator in the place of the user. The cache tests queue answers, send requests through the
 * cache and then read back the recorded questions, whose lastError tells why the previous answer
 * did not do. Every test builds its own cache, so nothing carries over from one to the next, but
 * within a test the order of calls matters: an entry is stored, rejected, then replaced or
 * removed. The parser test needs no cache and works from a table of header values.
 */
#include "Network/CredentialCache.h"

#include <gtest/gtest.h>

#include "Network/ClientTestSupport.h"
#include "Network/HTTPHeaders.h"
#include "Network/HTTPProxyTunnel.h"

using korvex::test::ScriptedAuthenticator;

namespace {

const std::wstring Resource = L"gate:3128";

struct Request {
    bool found;
    int scheme;
    std::string userName;
    std::string password;
};

// The scheme is passed in as the wish and comes back as the scheme of the credentials found: a
// request with ESchemeCachedOnly that hits a Basic entry returns ESchemeBasic. The user may be
// null when only the cache is to answer.
Request Ask(CredentialCache& cache, WebAuthenticator* user, int scheme, const std::wstring& realm = L"")
{
    Request result{};
    result.scheme = scheme;
    result.found = cache.RequestCredentials(user, Resource, result.scheme, true, realm, result.userName, result.password);
    return result;
}

} // namespace

TEST(CredentialCache, AnswersAreCheckedForTheScheme)
{
    struct Case {
        const char* name;
        int scheme;
        std::vector<std::pair<std::wstring, std::wstring>> answers;
        std::vector<WebAuthenticator::TLastError> askedWith;
        bool found;
    };
    // SOCKS5 sends the length of a name or password in one byte, so 255 is the most it can carry
    // and 256 is the first length to be refused.
    const std::wstring longName(256, L'n');
    // Each refused answer adds one more question that carries the reason. For "a:b" the first
    // question has ENoError, the second EInvalidUserName, and "ab" is then accepted. Basic joins
    // name and password with a colon, so a colon within the name would shift the split.
    const Case cases[] = {
        {"basic", CredentialCache::ESchemeBasic, {{L"u", L"p"}}, {WebAuthenticator::ENoError}, true},
        {"colon in a Basic user name", CredentialCache::ESchemeBasic, {{L"a:b", L"p"}, {L"ab", L"p"}},
            {WebAuthenticator::ENoError, WebAuthenticator::EInvalidUserName}, true},
        {"control character in the password", CredentialCache::ESchemeBasic, {{L"u", L"p\x01"}, {L"u", L"p"}},
            {WebAuthenticator::ENoError, WebAuthenticator::EInvalidPassword}, true},
        {"control character in the user name", CredentialCache::ESchemeSocks5, {{L"u\x7f", L"p"}, {L"u", L"p"}},
            {WebAuthenticator::ENoError, WebAuthenticator::EInvalidUserName}, true},
        {"SOCKS5 user name too long", CredentialCache::ESchemeSocks5, {{longName, L"p"}, {L"u", L"p"}},
            {WebAuthenticator::ENoError, WebAuthenticator::EInvalidUserName}, true},
        {"SOCKS5 password too long", CredentialCache::ESchemeSocks5, {{L"u", longName}, {L"u", L"p"}},
            {WebAuthenticator::ENoError, WebAuthenticator::EInvalidPassword}, true},
        {"NTLM is never answered", CredentialCache::ESchemeNTLM, {{L"u", L"p"}}, {WebAuthenticator::ENoError}, false},
        {"the user cancels", CredentialCache::ESchemeBasic, {}, {WebAuthenticator::ENoError}, false},
        {"cached only never asks", CredentialCache::ESchemeCachedOnly, {{L"u", L"p"}}, {}, false},
    };
    for (const Case& c : cases) {
        CredentialCache cache;
        ScriptedAuthenticator user;
        for (const auto& [name, password] : c.answers)
            user.Queue(name, password);
        Request result = Ask(cache, &user, c.scheme);
        EXPECT_EQ(result.found, c.found) << c.name;
        const auto questions = user.Questions();
        // Must stop the test on a mismatch, because the loop below indexes askedWith by the
        // position of the question.
        ASSERT_EQ(questions.size(), c.askedWith.size()) << c.name;
        for (size_t i = 0; i < questions.size(); ++i)
            EXPECT_EQ(questions[i].lastError, c.askedWith[i]) << c.name << " " << i;
        // A request that fails must leave no entry behind, not even an empty one.
        EXPECT_EQ(cache.HasEntry(Resource), c.found) << c.name;
    }
}

TEST(CredentialCache, TenRefusedAnswersEndTheAsking)
{
    CredentialCache cache;
    ScriptedAuthenticator user;
    // Twenty answers are queued so that the limit of ten ends the asking, not an empty queue.
    user.Queue(L"a:b", L"p", 20);
    EXPECT_FALSE(Ask(cache, &user, CredentialCache::ESchemeBasic).found);
    EXPECT_EQ(user.Questions().size(), 10u);
    EXPECT_FALSE(cache.HasEntry(Resource));
}

TEST(CredentialCache, CachedCredentialsAnswerAtOnceUntilRejected)
{
    CredentialCache cache;
    ScriptedAuthenticator user;
    user.Queue(L"u", L"\u00e9t\u00e9");
    Request first = Ask(cache, &user, CredentialCache::ESchemeBasic);
    ASSERT_TRUE(first.found);
    // The password goes in as wide characters and comes out as UTF-8, where U+00E9 takes the two
    // bytes C3 A9.
    EXPECT_EQ(first.password, "\xC3\xA9t\xC3\xA9");

    // With no authenticator to ask, this answer can only come from the cache.
    Request cached = Ask(cache, nullptr, CredentialCache::ESchemeCachedOnly);
    EXPECT_TRUE(cached.found);
    EXPECT_EQ(cached.scheme, CredentialCache::ESchemeBasic);
    EXPECT_EQ(cached.userName, "u");
    EXPECT_EQ(user.Questions().size(), 1u);

    // Rejecting stops the entry from answering, but the cache remembers it, so the next question
    // is asked with ECredentialsRejected instead of ENoError.
    cache.MarkRejected(Resource);
    EXPECT_FALSE(Ask(cache, nullptr, CredentialCache::ESchemeCachedOnly).found);
    user.Queue(L"u", L"again");
    EXPECT_TRUE(Ask(cache, &user, CredentialCache::ESchemeBasic).found);
    ASSERT_EQ(user.Questions().size(), 2u);
    EXPECT_EQ(user.Questions()[1].lastError, WebAuthenticator::ECredentialsRejected);

    cache.Remove(Resource);
    EXPECT_FALSE(cache.HasEntry(Resource));
}

// Asking again for the same resource counts as a rejection of the credentials handed out before,
// so the second call skips "first" and puts a new question.
TEST(CredentialCache, TheCredentialsRouteAlwaysAsks)
{
    CredentialCache cache;
    ScriptedAuthenticator user;
    user.Queue(L"first", L"1");
    user.Queue(L"second", L"2");
    std::wstring name;
    std::wstring password;
    ASSERT_TRUE(cache.GetCredentialsForRealm(&user, Resource, true, L"corp", name, password));
    EXPECT_EQ(name, L"first");
    ASSERT_TRUE(cache.GetCredentialsForRealm(&user, Resource, true, L"corp", name, password));
    EXPECT_EQ(name, L"second");
    EXPECT_EQ(password, L"2");
    const auto questions = user.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].lastError, WebAuthenticator::ENoError);
    EXPECT_EQ(questions[1].lastError, WebAuthenticator::ECredentialsRejected);
    EXPECT_EQ(questions[1].realm, L"corp");
    // A rejected explicit request leaves the entry rejected.
    EXPECT_FALSE(cache.GetCredentialsForRealm(&user, Resource, true, L"corp", name, password));
    EXPECT_FALSE(Ask(cache, nullptr, CredentialCache::ESchemeCachedOnly).found);
}

TEST(ProxyAuthenticate, ChallengeParsing)
{
    struct Case {
        std::string value;
        bool parsed;
        int scheme;
        std::wstring realm;
    };
    // The scheme Basic and the word realm match in any case, and spaces inside the quotes are kept
    // while those around the equals sign are dropped. A missing realm still parses and gives an
    // empty one.
    const Case cases[] = {
        {"Basic realm=\"corp\"", true, CredentialCache::ESchemeBasic, L"corp"},
        {"BASIC realm=corp; charset=\"UTF-8\"", true, CredentialCache::ESchemeBasic, L"corp"},
        {"basic  Realm = \" spaced \" ", true, CredentialCache::ESchemeBasic, L" spaced "},
        {"Basic charset=x", true, CredentialCache::ESchemeBasic, L""},
        {"NTLM realm=x", true, CredentialCache::ESchemeNTLM, L"x"},
        {"ntlm realm=x", false, 0, L""},
        {"NTLM", false, 0, L""},
        {"Digest realm=\"x\"", false, 0, L""},
        {"", false, 0, L""},
    };
    for (const Case& c : cases) {
        int scheme = 0;
        std::wstring realm;
        EXPECT_EQ(HTTPProxyTunnel::ParseProxyAuthenticate(c.value, scheme, realm), c.parsed) << c.value;
        // The outputs mean something only after a successful parse, so the 0 and the empty realm
        // in the failing rows are not compared.
        if (c.parsed) {
            EXPECT_EQ(scheme, c.scheme) << c.value;
            EXPECT_EQ(realm, c.realm) << c.value;
        }
    }
}
