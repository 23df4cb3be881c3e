#include "Network/ProxyTraversal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "Network/ClientTestSupport.h"
#include "Network/CredentialCache.h"
#include "Network/HTTPConnector.h"
#include "Network/KXHTTPException.h"
#include "Network/Proxy.h"
#include "Network/ProxyPlatform.h"
#include "Network/Socket.h"
#include "Diagnostics/exceptions.h"
#include "support/LoopbackPeer.h"
#include "support/PeerProcess.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"

using korvex::test::HasHeaderLine;
using korvex::test::LoopbackPeer;
using korvex::test::Ok;
using korvex::test::PeerConnection;
using korvex::test::ScriptedAuthenticator;

namespace {

// An explicit proxy list as the configuration gives it ("a:1;socks=b:2").
std::unique_ptr<Proxy> ProxyList(const std::string& list)
{
    // The file has to exist only while InitDefaultProxy reads it. The returned Proxy works from
    // what it has read.
    korvex::test::ScopedConfigFile config("proxy=" + list);
    auto proxy = std::make_unique<Proxy>(ProxyPlatform());
    proxy->InitDefaultProxy();
    return proxy;
}

std::string Address(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// After the tunnel or the SOCKS connect stands, the stand-in plays the target.
void ServeTunnelled(PeerConnection& connection)
{
    // Tests that merely open a socket send no request. The read then yields nothing and there is
    // nothing to answer.
    if (!connection.ReadMessage().empty())
        connection.Send(Ok("tunnelled", "Connection: close\r\n"));
}

// An HTTP proxy stand-in: answers the n-th CONNECT (from 0) with answer(n);
// "200" opens the tunnel, an empty answer closes the connection, "silent" waits.
class ConnectStandIn {
public:
    explicit ConnectStandIn(std::function<std::string(int)> answer)
        : m_answer(std::move(answer))
        , m_peer([this](PeerConnection& connection) { Serve(connection); })
    {
    }
    // Runs before the members are destroyed, so a connection held by a "silent" answer is released
    // before m_peer goes away.
    ~ConnectStandIn() { m_release = true; }

    // Returns a copy made under the lock, because a connection may still be adding requests.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    int Port() const { return m_peer.Port(); }
    // The leading "::" reaches the free function, which the member of the same name would
    // otherwise hide.
    std::string Address() const { return ::Address(m_peer.Port()); }

private:
    void Serve(PeerConnection& connection)
    {
        std::string request = connection.ReadMessage();
        if (request.empty())
            return;
        int index = 0;
        {
            // Number and entry are taken under one lock, so two connections cannot end up with the
            // same index.
            std::lock_guard<std::mutex> guard(m_lock);
            index = static_cast<int>(m_requests.size());
            m_requests.push_back(request);
        }
        std::string answer = m_answer(index);
        if (answer == "silent") {
            connection.HoldUntil(m_release);
            return;
        }
        if (answer == "200") {
            // The blank line ends this answer; everything after it belongs to the tunnel.
            connection.Send("HTTP/1.1 200 Connection established\r\n\r\n");
            ServeTunnelled(connection);
            return;
        }
        connection.Send(answer);
    }

    std::function<std::string(int)> m_answer;
    std::atomic<bool> m_release{false};
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    // Declared last because connections may arrive as soon as it is built, and Serve uses all the
    // members above. For the same reason it is the first to be destroyed.
    LoopbackPeer m_peer;
};

// Both arguments must be complete header lines with their own line ends, or empty. The zero length
// tells the client where the answer stops, so it need not wait for the connection to close.
std::string Challenge(const std::string& authenticate, const std::string& extra = "")
{
    return "HTTP/1.1 407 Proxy Authentication Required\r\n" + authenticate + extra + "Content-Length: 0\r\n\r\n";
}

const std::string BasicCorp = "Proxy-Authenticate: Basic realm=\"corp\"\r\n";

class ProxyTraversalTest : public korvex::test::ClientFixtureBase, public testing::Test {
protected:
    // Opens a connection to the target through the proxies with the authenticator.
    Network::Socket* Open(const std::string& target, Proxy& proxy, WebAuthenticator& authenticator, int timeoutMs = 20000)
    {
        // The caller owns the socket. Tests that expect an exception delete the result on the
        // spot, so an unexpected success does not leak it.
        return ProxyTraversal::OpenConnection(URI(target), proxy, authenticator, m_factory.GetCredentialCache(), timeoutMs);
    }

    // A GET through the proxies with a connector of the pool (cached logins only).
    std::string GetThrough(Proxy& proxy, const std::string& target = "http://origin.test:8080/doc")
    {
        auto connector = Connector(target);
        // The proxy has to be set before the body is asked for, since asking for it is what sends
        // the request.
        connector->SetProxy(proxy);
        return connector->GetReceivedBody();
    }

    // Queue supplies the logins it will answer with, and Questions lists what it was asked.
    ScriptedAuthenticator m_user;
};

} // namespace

// With one direct candidate the caller must see the connect error itself, not the 407 that reports
// a failed proxy login.
TEST_F(ProxyTraversalTest, SingleDirectCandidateThrowsItsConnectError)
{
    Proxy direct(ProxyPlatform{});
    const korvex::test::ClosedLoopbackPort closed;
    try {
        delete Open(closed.Url("/"), direct, m_user);
        FAIL();
    } catch (const KXException& error) {
        EXPECT_NE(error.GetErrorCode(), 407);
        EXPECT_STRNE(error.what(), "Proxy authentization failed");
    }
}

// The port comes from the URL or from the protocol, and this URL provides neither.
TEST_F(ProxyTraversalTest, UnknownProtocolWithoutPort)
{
    Proxy direct(ProxyPlatform{});
    try {
        delete Open("ftp://127.0.0.1/x", direct, m_user);
        FAIL();
    } catch (const KXException& error) {
        EXPECT_STREQ(error.what(), "Unknown protocol: 'ftp'. And no port specified");
    }
}

TEST_F(ProxyTraversalTest, RefusingFirstProxyFallsThroughToTheSecond)
{
    ConnectStandIn proxy([](int) { return "200"; });
    // Nothing listens on this port, so the first entry of the list fails at connect and the second
    // one is tried.
    const korvex::test::ClosedLoopbackPort refusing;
    auto list = ProxyList(Address(refusing.Port()) + ";" + proxy.Address());
    EXPECT_EQ(GetThrough(*list), "tunnelled");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    // The whole request is compared. The target goes to the proxy as a name, and no login header
    // appears because none is cached.
    EXPECT_EQ(proxy.Requests()[0],
        "CONNECT origin.test:8080 HTTP/1.1\r\n"
        "Host: origin.test:8080\r\n"
        "Proxy-Connection: keep-alive\r\n"
        "\r\n");
}

TEST_F(ProxyTraversalTest, BasicLoginIsAskedForCachedAndSent)
{
    // Only the first CONNECT is challenged, so the second one, carrying the login, opens the
    // tunnel.
    ConnectStandIn proxy([](int index) { return index == 0 ? Challenge(BasicCorp) : "200"; });
    auto list = ProxyList(proxy.Address());
    m_user.Queue(L"u", L"p");
    std::unique_ptr<Network::Socket> socket(Open("http://origin.test:8080/", *list, m_user));
    ASSERT_EQ(proxy.Requests().size(), 2u);
    EXPECT_EQ(proxy.Requests()[0].find("Proxy-Authorization"), std::string::npos);
    // Basic sends user and password joined by a colon in Base64: "u:p" becomes "dTpw".
    EXPECT_TRUE(HasHeaderLine(proxy.Requests()[1], "Proxy-Authorization: Basic dTpw"));
    ASSERT_EQ(m_user.Questions().size(), 1u);
    const auto question = m_user.Questions()[0];
    // The login belongs to the proxy's own address, not to the target's.
    EXPECT_EQ(question.resource, L"127.0.0.1:" + std::to_wstring(proxy.Port()));
    EXPECT_TRUE(question.proxyLogin);
    EXPECT_EQ(question.realm, L"corp");
    EXPECT_EQ(question.lastError, WebAuthenticator::ENoError);
    socket.reset();

    // Connections opened without an authenticator use the cached login at once.
    EXPECT_EQ(GetThrough(*list), "tunnelled");
    // Two requests came from Open and one from here: the cached login went out with the first
    // CONNECT, without another 407.
    ASSERT_EQ(proxy.Requests().size(), 3u);
    EXPECT_TRUE(HasHeaderLine(proxy.Requests()[2], "Proxy-Authorization: Basic dTpw"));
}

TEST_F(ProxyTraversalTest, FiveRejectionsGiveFourAttempts)
{
    ConnectStandIn proxy([](int) { return Challenge(BasicCorp); });
    auto list = ProxyList(proxy.Address());
    // Ten answers are more than the test can use up, so it is the limit on attempts that ends it
    // and not a lack of logins.
    m_user.Queue(L"u", L"wrong", 10);
    try {
        delete Open("http://origin.test:8080/", *list, m_user);
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_EQ(error.GetErrorCode(), 407);
        EXPECT_STREQ(error.what(), "Proxy authentization failed");
    }
    EXPECT_EQ(proxy.Requests().size(), 4u);
    const auto questions = m_user.Questions();
    ASSERT_EQ(questions.size(), 4u);
    // The first question reports no error. Each later one tells the user that the previous login
    // was rejected.
    EXPECT_EQ(questions[0].lastError, WebAuthenticator::ENoError);
    for (size_t i = 1; i < questions.size(); ++i)
        EXPECT_EQ(questions[i].lastError, WebAuthenticator::ECredentialsRejected);
}

// In each case the traversal gives up after a single CONNECT and reports the proxy's 407. The last
// column tells the cases apart: NTLM still leads to a question, an unknown scheme or a missing
// challenge does not, and a cancelled question is not repeated.
TEST_F(ProxyTraversalTest, ChallengesThatCannotBeAnswered)
{
    struct Case {
        const char* name;
        std::string authenticate;
        bool userAnswers;
        size_t questions;
    };
    const Case cases[] = {
        {"NTLM", "Proxy-Authenticate: NTLM realm=x\r\n", true, 1},
        {"unknown scheme", "Proxy-Authenticate: Digest realm=\"x\"\r\n", true, 0},
        {"no challenge", "", true, 0},
        {"the user cancels", BasicCorp, false, 1},
    };
    for (const Case& c : cases) {
        // A fresh authenticator per case starts the count of questions at zero. With nothing
        // queued it acts as a user who cancels.
        ScriptedAuthenticator user;
        if (c.userAnswers)
            user.Queue(L"u", L"p");
        ConnectStandIn proxy([&](int) { return Challenge(c.authenticate); });
        auto list = ProxyList(proxy.Address());
        try {
            delete ProxyTraversal::OpenConnection(URI("http://origin.test:8080/"), *list, user,
                m_factory.GetCredentialCache(), 20000);
            ADD_FAILURE() << c.name;
        } catch (const Network::KXHTTPException& error) {
            EXPECT_EQ(error.GetErrorCode(), 407) << c.name;
            EXPECT_STREQ(error.what(), "Proxy authentication is required. Valid credentials not provided.") << c.name;
            // The error text is the reason phrase from the proxy's status line.
            EXPECT_EQ(error.GetError(), L"Proxy Authentication Required") << c.name;
        }
        EXPECT_EQ(user.Questions().size(), c.questions) << c.name;
        EXPECT_EQ(proxy.Requests().size(), 1u) << c.name;
    }
}

// Basic comes last and in lower case, after two schemes that are passed over. The realm "second"
// in the question proves which header was used.
TEST_F(ProxyTraversalTest, BasicIsChosenAmongSeveralChallenges)
{
    ConnectStandIn proxy([](int index) {
        return index == 0 ? Challenge("Proxy-Authenticate: NTLM\r\nProxy-Authenticate: Negotiate abc\r\n",
                                "Proxy-Authenticate: basic realm=\"second\"\r\n")
                          : "200";
    });
    auto list = ProxyList(proxy.Address());
    m_user.Queue(L"user", L"pass");
    std::unique_ptr<Network::Socket> socket(Open("http://origin.test:8080/", *list, m_user));
    ASSERT_EQ(m_user.Questions().size(), 1u);
    EXPECT_EQ(m_user.Questions()[0].realm, L"second");
    EXPECT_TRUE(HasHeaderLine(proxy.Requests()[1], "Proxy-Authorization: Basic dXNlcjpwYXNz"));
}

// The 25 bytes of the body must not be taken for the start of the next answer, and the closed
// connection forces the second CONNECT onto a new one.
TEST_F(ProxyTraversalTest, RejectionWithABodyAndClose)
{
    ConnectStandIn proxy([](int index) {
        return index == 0 ? "HTTP/1.1 407 Proxy Authentication Required\r\n" + BasicCorp
                + "Content-Length: 25\r\nConnection: close\r\n\r\n<html>login needed</html>"
                          : "200";
    });
    auto list = ProxyList(proxy.Address());
    m_user.Queue(L"u", L"p");
    std::unique_ptr<Network::Socket> socket(Open("http://origin.test:8080/", *list, m_user));
    EXPECT_EQ(proxy.Requests().size(), 2u);
}

// A status other than 200 or 407 is passed on with its code and reason phrase. No login is
// involved.
TEST_F(ProxyTraversalTest, OtherStatusOfTheProxy)
{
    ConnectStandIn proxy([](int) { return std::string("HTTP/1.1 403 Not Here\r\nContent-Length: 0\r\n\r\n"); });
    auto list = ProxyList(proxy.Address());
    try {
        GetThrough(*list);
        FAIL();
    } catch (const Network::KXHTTPException& error) {
        EXPECT_EQ(error.GetErrorCode(), 403);
        EXPECT_STREQ(error.what(), "Failed to establish CONNECT tunel connection");
        EXPECT_EQ(error.GetError(), L"Not Here");
    }
}

TEST_F(ProxyTraversalTest, ConnectThatNeverAnswersEndsAtTheTimeOut)
{
    ConnectStandIn proxy([](int) { return "silent"; });
    auto list = ProxyList(proxy.Address());
    auto connector = Connector("http://origin.test:8080/");
    connector->SetProxy(*list);
    connector->SetRequestTimeoutMs(5000);
    EXPECT_THROW(connector->GetResponseCode(), KXIOException);
    EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST_F(ProxyTraversalTest, CandidatesOfAnotherProtocolAreSkipped)
{
    ConnectStandIn proxy([](int) { return "200"; });
    ConnectStandIn httpsOnly([](int) { return "200"; });
    // The https entry stands first on purpose: if entries were not filtered by scheme, it would
    // get the request.
    auto list = ProxyList("https://" + httpsOnly.Address() + ";" + proxy.Address());
    // The client resolves without a scheme, so scheme-bound entries never serve it.
    EXPECT_EQ(GetThrough(*list), "tunnelled");
    EXPECT_TRUE(httpsOnly.Requests().empty());
}

// ---------------------------------------------------------------------------
// SOCKS5.

namespace {

// A SOCKS5 stand-in: checks nothing itself, records the bytes and answers as
// the script says; `split` sends every answer one byte at a time.
struct Socks5Script {
    // Version 5 and method 0, no authentication. The length is given explicitly because a plain
    // string literal would end at the zero byte.
    std::string greetingAnswer = std::string("\x05\x00", 2);
    // The answer to a login has a version of its own, 1, followed by the status; 0 means accepted.
    std::string loginAnswer = std::string("\x01\x00", 2);
    std::string connectAnswer = std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90", 10);
    bool split = false;
};

class Socks5StandIn {
public:
    explicit Socks5StandIn(Socks5Script script)
        : m_script(std::move(script))
        , m_peer([this](PeerConnection& connection) { Serve(connection); })
    {
    }

    std::string Address() const { return ::Address(m_peer.Port()); }
    // Holds one entry per message in order of arrival: the greeting, the login if one was
    // demanded, and the connect request.
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }

private:
    void Record(const std::string& bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_received.push_back(bytes);
    }

    void Answer(PeerConnection& connection, const std::string& bytes)
    {
        if (!m_script.split) {
            connection.Send(bytes);
            return;
        }
        // The pause makes it likely that the client sees the bytes in separate reads, so code that
        // expects a whole reply from one read would fail.
        for (char byte : bytes) {
            connection.Send(std::string(1, byte));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Follows the client's side of the protocol message by message, taking each length from the
    // bytes already read. It must not read beyond a message, because the next one starts right
    // behind it.
    void Serve(PeerConnection& connection)
    {
        std::string greeting = connection.Read(2);
        // The second byte counts the offered methods: for 05 01 00 one more byte follows. A short
        // read counts as zero methods, which avoids indexing past the end.
        greeting += connection.Read(static_cast<unsigned char>(greeting.size() == 2 ? greeting[1] : 0));
        Record(greeting);
        Answer(connection, m_script.greetingAnswer);
        if (m_script.greetingAnswer.size() == 2 && m_script.greetingAnswer[1] == 0x02) {
            std::string login = connection.Read(2);
            // The extra byte is the length of the password, which the next line finds at the end
            // of what was read. For "alice" and "s3cret" the reads are 2, 6 and 6 bytes, 14 in
            // all.
            login += connection.Read(static_cast<unsigned char>(login[1]) + 1);
            login += connection.Read(static_cast<unsigned char>(login.back()));
            Record(login);
            Answer(connection, m_script.loginAnswer);
            // A rejected login ends the connection, so no connect request is recorded for it.
            if (m_script.loginAnswer[1] != 0)
                return;
        } else if (m_script.greetingAnswer != std::string("\x05\x00", 2)) {
            return;
        }
        // Four fixed bytes and the length of the name. This relies on the client sending the
        // target as a name, not as a numeric address.
        std::string request = connection.Read(5);
        if (request.size() < 5)
            return;
        // The name and two bytes for the port: for "origin.test" 11 + 2, so the whole request has
        // 18 bytes.
        request += connection.Read(static_cast<unsigned char>(request[4]) + 2);
        Record(request);
        Answer(connection, m_script.connectAnswer);
        ServeTunnelled(connection);
    }

    Socks5Script m_script;
    std::mutex m_lock;
    std::vector<std::string> m_received;
    // Declared last for the same reason as in ConnectStandIn.
    LoopbackPeer m_peer;
};

std::string ConnectRequest(const std::string& host, int port)
{
    // Version 5, command 1 for connect, a reserved byte and address type 3 for a name. The length
    // and the name follow, then the port with its high byte first: 8080 gives 1F 90.
    return std::string("\x05\x01\x00\x03", 4) + static_cast<char>(host.size()) + host + static_cast<char>(port >> 8)
        + static_cast<char>(port & 0xFF);
}

} // namespace

TEST_F(ProxyTraversalTest, Socks5WithoutCachedLogin)
{
    Socks5StandIn socks(Socks5Script{});
    auto list = ProxyList("socks=" + socks.Address());
    EXPECT_EQ(GetThrough(*list), "tunnelled");
    const auto received = socks.Received();
    ASSERT_EQ(received.size(), 2u);
    // Without a cached login the client offers one method, 0, so a proxy that wants a password
    // cannot choose it.
    EXPECT_EQ(received[0], std::string("\x05\x01\x00", 3));
    EXPECT_EQ(received[1], ConnectRequest("origin.test", 8080));
}

TEST_F(ProxyTraversalTest, Socks5RepliesSplitOrLongAreReadWhole)
{
    Socks5Script split;
    split.split = true;
    Socks5Script longReply;
    // The longest name that a length byte allows, which makes a reply of 4 + 1 + 255 + 2 = 262
    // bytes.
    longReply.connectAnswer = std::string("\x05\x00\x00\x03", 4) + static_cast<char>(255) + std::string(255, 'h') + "\x1f\x90";
    Socks5Script ipv6Reply;
    // Address type 4 is IPv6 with 16 bytes of address, 22 in the whole reply. Together with the
    // split it arrives byte by byte.
    ipv6Reply.connectAnswer = std::string("\x05\x00\x00\x04", 4) + std::string(16, '\0') + "\x1f\x90";
    ipv6Reply.split = true;
    for (const Socks5Script& script : {split, longReply, ipv6Reply}) {
        Socks5StandIn socks(script);
        auto list = ProxyList("socks=" + socks.Address());
        // The tunnelled answer arrives intact: no byte of the reply was left over.
        EXPECT_EQ(GetThrough(*list), "tunnelled");
    }
}

TEST_F(ProxyTraversalTest, Socks5Failures)
{
    // An empty connectAnswer marks cases that end at the greeting. The failing replies are cut off
    // after two bytes, so the client has to judge version and reply code before it reads on; only
    // the bad address type needs the fourth byte.
    struct Case {
        const char* name;
        std::string greetingAnswer;
        std::string connectAnswer;
        // Reply codes with a message of their own give 0 here. An unknown one is handed on as the
        // error code: 0x0A gives 10.
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"method FF", std::string("\x05\xff", 2), "", 0, "Unsupported proxy server required authentication method"},
        {"wrong version", std::string("\x04\x00", 2), "", 0, "Unexpected greetings response"},
        {"short greeting", std::string("\x05", 1), "", 0, "Unexpected greetings response"},
        {"general failure", std::string("\x05\x00", 2), std::string("\x05\x01", 2), 0, "General failure"},
        {"refused", std::string("\x05\x00", 2), std::string("\x05\x05", 2), 0, "Connection refused by destination host"},
        {"address type", std::string("\x05\x00", 2), std::string("\x05\x08", 2), 0, "Address type not supported"},
        {"unknown reply", std::string("\x05\x00", 2), std::string("\x05\x0a", 2), 10, "Unknown response statuts"},
        {"wrong reply version", std::string("\x05\x00", 2), std::string("\x04\x00", 2), 0, "Unexpected proxy connect response"},
        {"bad address type", std::string("\x05\x00", 2), std::string("\x05\x00\x00\x09", 4), 0, "Unexpected proxy connect response"},
    };
    for (const Case& c : cases) {
        Socks5Script script;
        script.greetingAnswer = c.greetingAnswer;
        script.connectAnswer = c.connectAnswer;
        Socks5StandIn socks(script);
        auto list = ProxyList("socks=" + socks.Address());
        try {
            delete Open("http://origin.test:8080/", *list, m_user);
            ADD_FAILURE() << c.name;
        } catch (const KXIOException& error) {
            EXPECT_EQ(error.GetErrorCode(), c.code) << c.name;
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
}

TEST_F(ProxyTraversalTest, Socks5WithCachedLogin)
{
    Socks5Script script;
    script.greetingAnswer = std::string("\x05\x02", 2);
    Socks5StandIn socks(script);
    auto list = ProxyList("socks=" + socks.Address());
    // The cache knows the proxy by its host and port. SOCKS has no realm, so the realm stays empty
    // below.
    std::wstring resource = korvex::test::ToWide(socks.Address());
    m_user.Queue(L"alice", L"s3cret");
    std::wstring user;
    std::wstring password;
    // Puts the login into the cache by asking m_user once. GetThrough has no authenticator and
    // could not obtain it otherwise.
    ASSERT_TRUE(m_factory.GetCredentialCache().GetCredentialsForRealm(&m_user, resource, true, L"", user, password));
    EXPECT_EQ(GetThrough(*list), "tunnelled");
    const auto received = socks.Received();
    ASSERT_EQ(received.size(), 3u);
    // With a cached login two methods are offered, password (2) first and then none (0).
    EXPECT_EQ(received[0], std::string("\x05\x02\x02\x00", 4));
    // The literals are separate because a hexadecimal escape takes in every hex digit that
    // follows: "\x05alice" would swallow the "a".
    EXPECT_EQ(received[1], std::string("\x01\x05" "alice" "\x06" "s3cret", 14));
    EXPECT_EQ(received[2], ConnectRequest("origin.test", 8080));
}

TEST_F(ProxyTraversalTest, Socks5RejectedLoginIsAskedForAgain)
{
    Socks5Script script;
    script.greetingAnswer = std::string("\x05\x02", 2);
    script.loginAnswer = std::string("\x01\x01", 2);
    Socks5StandIn rejecting(script);
    auto list = ProxyList("socks=" + rejecting.Address());
    const std::wstring resource = korvex::test::ToWide(rejecting.Address());
    // This login only fills the cache, and its question is number 0 in the list below.
    m_user.Queue(L"alice", L"old");
    std::wstring user;
    std::wstring password;
    ASSERT_TRUE(m_factory.GetCredentialCache().GetCredentialsForRealm(&m_user, resource, true, L"", user, password));
    // Answers for the three questions that follow the rejection of the cached login.
    m_user.Queue(L"alice", L"new", 3);
    try {
        delete Open("http://origin.test:8080/", *list, m_user);
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_EQ(error.GetErrorCode(), 407);
    }
    const auto questions = m_user.Questions();
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[1].lastError, WebAuthenticator::ECredentialsRejected);
    // Four attempts, one with the old login and three with the new one, each leaving a greeting
    // and a login. None gets as far as a connect request.
    EXPECT_EQ(rejecting.Received().size(), 8u);
}

TEST_F(ProxyTraversalTest, Socks5TooLongTargetName)
{
    Socks5StandIn socks(Socks5Script{});
    auto list = ProxyList("socks=" + socks.Address());
    // One more than the 255 that the single length byte of the request can express, so the name
    // must be refused and not cut short.
    const std::string host(256, 'a');
    try {
        delete Open("http://" + host + ":80/", *list, m_user);
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_EQ(std::string(error.what()), "Dns name too long: " + host);
    }
}

// ---------------------------------------------------------------------------
// Real proxy servers on loopback.

namespace {

// Puts a real proxy program between the client and a loopback target. The tests skip themselves
// when the program is not installed.
class RealProxyTest : public ProxyTraversalTest {
protected:
    void SetUp() override
    {
        m_target = std::make_unique<LoopbackPeer>([](PeerConnection& connection) {
            // Serves request after request on one connection until the client closes it, as this
            // answer does not ask for a close.
            for (;;) {
                std::string request = connection.ReadMessage();
                if (request.empty())
                    return;
                connection.Send(Ok("through the proxy"));
            }
        });
    }

    // Null has two causes. A program that is not installed leads only to a skip, while one that
    // fails to start is also recorded as a failure together with its log.
    std::unique_ptr<korvex::test::PeerProcess> StartTinyproxy(const std::string& basicAuth, int& port)
    {
        const std::string program = korvex::test::PeerProcess::Find("tinyproxy");
        if (program.empty())
            return nullptr;
        auto process = korvex::test::PeerProcess::StartListening(
            [&](int chosen) {
                // The configuration is written inside the callback because the port is known only
                // there, and the file must be complete before the program starts.
                std::string config = "Port " + std::to_string(chosen) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                    "Allow 127.0.0.1\nLogLevel Info\n";
                if (!basicAuth.empty())
                    config += "BasicAuth " + basicAuth + "\n";
                korvex::test::WriteFile(m_folder / "tinyproxy.conf", config);
                // "-d" keeps tinyproxy in the foreground, so the started process is the server
                // itself and not a parent that exits at once.
                return std::vector<std::string>{program, "-d", "-c", (m_folder / "tinyproxy.conf").string()};
            },
            (m_folder / "tinyproxy.log").string(), port);
        if (!process)
            ADD_FAILURE() << "tinyproxy did not start: " << korvex::test::ReadFile(m_folder / "tinyproxy.log");
        return process;
    }

    // The login holds extra command line arguments; an empty list starts the server without
    // authentication. Null has the same two meanings as in StartTinyproxy.
    std::unique_ptr<korvex::test::PeerProcess> StartMicrosocks(const std::vector<std::string>& login, int& port)
    {
        const std::string program = korvex::test::PeerProcess::Find("microsocks");
        if (program.empty())
            return nullptr;
        auto process = korvex::test::PeerProcess::StartListening(
            [&](int chosen) {
                std::vector<std::string> arguments = {program, "-i", "127.0.0.1", "-p", std::to_string(chosen)};
                arguments.insert(arguments.end(), login.begin(), login.end());
                return arguments;
            },
            (m_folder / "microsocks.log").string(), port);
        if (!process)
            ADD_FAILURE() << "microsocks did not start";
        return process;
    }

    std::string TargetUrl() const { return m_target->Url("/real"); }

    // Belongs to the fixture, while the servers are locals of the tests. They are gone before the
    // folder with their configuration and logs is removed.
    korvex::test::TempDir m_folder;
    std::unique_ptr<LoopbackPeer> m_target;
};

} // namespace

TEST_F(RealProxyTest, TinyproxyTunnel)
{
    int port = 0;
    auto tinyproxy = StartTinyproxy("", port);
    if (!tinyproxy)
        GTEST_SKIP() << "tinyproxy is not installed";
    auto list = ProxyList(Address(port));
    EXPECT_EQ(GetThrough(*list, TargetUrl()), "through the proxy");
}

TEST_F(RealProxyTest, TinyproxyBasicLogin)
{
    int port = 0;
    // tinyproxy expects user and password separated by a space in its BasicAuth line.
    auto tinyproxy = StartTinyproxy("proxyuser s3cret", port);
    if (!tinyproxy)
        GTEST_SKIP() << "tinyproxy is not installed";
    auto list = ProxyList(Address(port));
    // Without a login the proxy's demand cannot be met.
    EXPECT_THROW(GetThrough(*list, TargetUrl()), Network::KXHTTPException);
    m_user.Queue(L"proxyuser", L"s3cret");
    // The tunnel itself is not used. Opening it with the authenticator puts the login into the
    // cache, from which the last GET takes it.
    std::unique_ptr<Network::Socket> socket(Open(TargetUrl(), *list, m_user));
    socket.reset();
    ASSERT_EQ(m_user.Questions().size(), 1u);
    EXPECT_EQ(GetThrough(*list, TargetUrl()), "through the proxy");
}

TEST_F(RealProxyTest, MicrosocksWithoutLogin)
{
    int port = 0;
    auto microsocks = StartMicrosocks({}, port);
    if (!microsocks)
        GTEST_SKIP() << "microsocks is not installed";
    auto list = ProxyList("socks=" + Address(port));
    EXPECT_EQ(GetThrough(*list, TargetUrl()), "through the proxy");
}

TEST_F(RealProxyTest, MicrosocksWithLogin)
{
    int port = 0;
    auto microsocks = StartMicrosocks({"-u", "sockuser", "-P", "sockpass"}, port);
    if (!microsocks)
        GTEST_SKIP() << "microsocks is not installed";
    auto list = ProxyList("socks=" + Address(port));
    // Without a cached login only "no authentication" is offered, which it refuses.
    try {
        GetThrough(*list, TargetUrl());
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Unsupported proxy server required authentication method");
    }
    m_user.Queue(L"sockuser", L"sockpass");
    std::wstring user;
    std::wstring password;
    // Fills the cache directly, under the address the proxy list uses. The same GET that failed
    // above now offers the password method as well.
    ASSERT_TRUE(m_factory.GetCredentialCache().GetCredentialsForRealm(
        &m_user, korvex::test::ToWide(Address(port)), true, L"", user, password));
    EXPECT_EQ(GetThrough(*list, TargetUrl()), "through the proxy");
}
