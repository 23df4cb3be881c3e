// Who may use the add-on's web API: raw clients on 127.0.0.1 with and without
// tokens, in and out of test mode; the decisions for ::1 and other addresses are
// taken from the token list directly (the server listens on 127.0.0.1).
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cctype>
#include <string>

#include "Addon/AccessTokenList.h"
#include "Addon/AddonBase.h"
#include "Network/NetAddress.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedMainThread.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

// Each test gets a fixture of its own with a running server and two issued tokens, the second of
// which replaces the first. Most tests send raw HTTP through that port and judge by the status:
// 403 means the request was refused before routing, any other status that it was let through. Test
// mode is a switch on the shared add-on, so a test that changes it affects its own later requests.
// Where the wire cannot produce the case, a token list is called directly with addresses built
// from text.
Network::NetAddress Address(const char* text)
{
    unsigned char bytes[16] = {};
    if (inet_pton(AF_INET, text, bytes) == 1)
        return Network::NetAddress(bytes, Network::NetAddress::EIPv4, 50000);
    inet_pton(AF_INET6, text, bytes);
    return Network::NetAddress(bytes, Network::NetAddress::EIPv6, 50000);
}

// Requests run on the server's workers here: nothing needs the main thread.
class AddonAdmissionTest : public ::testing::Test {
protected:
    AddonAdmissionTest()
    {
        addon.InitAddon(nullptr, "archicad", "", nullptr, false);
        port = StartAddonServer(addon);
        // The order matters: issuing the second token makes the first inactive, which gives the
        // tests a token that was once valid.
        previousToken = addon.GenerateCEFAccessToken();
        issuedToken = addon.GenerateCEFAccessToken();
    }

    static int StartAddonServer(TestAddon& addon)
    {
        // The process id spreads test processes over 30000 to 54999, so that runs side by side
        // seldom ask for the same port: process 61234 asks for 41234.
        addon.InitServer(30000 + static_cast<int>(getpid() % 25000), 200);
        std::vector<int> ports = addon.GetPorts();
        // 0 stands for a server that got no port; tests assert against it before they trust a
        // status.
        return ports.empty() ? 0 : ports.back();
    }

    int Status(const std::string& method, const std::string& path, const std::string& token)
    {
        std::string request = method + " /" + path + " HTTP/1.1\r\nHost: localhost\r\n";
        // An empty token leaves the header out altogether, so it tests a missing token and not an
        // empty header value.
        if (!token.empty())
            request += std::string(AddonBase::AccessTokenHeader) + ": " + token + "\r\n";
        return Exchange(port, request + "\r\n").status;
    }

    // Declared before the add-on, so it is built first and outlives it; members are destroyed in
    // reverse order.
    ScopedMainThread mainThread;
    TestAddon addon{false};
    int port = 0;
    std::string previousToken;
    std::string issuedToken;
};

TEST_F(AddonAdmissionTest, IssuedTokensAreFortyEightLettersAndDigits)
{
    EXPECT_EQ(issuedToken.size(), 48u);
    // The cast is needed because isalnum is undefined for a negative char.
    for (char c : issuedToken)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << issuedToken;
    EXPECT_NE(issuedToken, previousToken);
    EXPECT_EQ(addon.GetAccessTokens().IssuedRecords().size(), 2u);
    // Records stand in order of issue, so index 0 is the previous token.
    EXPECT_FALSE(addon.GetAccessTokens().IssuedRecords()[0].active);
}

TEST_F(AddonAdmissionTest, AdmissionTable)
{
    ASSERT_NE(port, 0);
    std::string changed = issuedToken;
    // Picks a letter that differs from the one there, so the token keeps its length and is wrong
    // in exactly one place.
    changed[20] = changed[20] == 'a' ? 'b' : 'a';
    const std::string tokens[] = {"", issuedToken, previousToken, "unknown-token", changed};
    const char* names[] = {"no token", "issued", "previous", "unknown", "one byte changed"};
    // Admitted requests reach the router: the index answers 200, the other two
    // paths have no route (404); refused ones get 403 before routing.
    const std::pair<std::string, int> paths[] = {{"", 200}, {"debug/info", 404}, {"cef", 404}};
    for (bool testMode : {false, true}) {
        addon.SetTestMode(testMode);
        for (int t = 0; t < 5; ++t) {
            for (const auto& [path, routed] : paths) {
                SCOPED_TRACE(std::string(names[t]) + " on \"" + path + "\"" + (testMode ? " in test mode" : ""));
                bool admitted = tokens[t] == issuedToken;
                // Test mode forgives a missing token, not a wrong one: on the index it answers 200
                // without a token but 403 for "unknown-token". The path "cef" needs the issued
                // token in both modes.
                if (tokens[t].empty())
                    admitted = testMode && path != "cef";
                EXPECT_EQ(Status("GET", path, tokens[t]), admitted ? routed : 403);
                EXPECT_EQ(Status("OPTIONS", path, tokens[t]) != 403, true) << "a preflight always passes";
            }
        }
    }
}

// A preflight passes without the token. On a connection that has not shown the
// token its answer says "Connection: close" and the connection ends; on one that
// has, the connection stays open for the page's next request.
TEST_F(AddonAdmissionTest, APreflightEndsItsConnectionUnlessTheTokenWasShownOnIt)
{
    ASSERT_NE(port, 0);
    const std::string preflight = "OPTIONS / HTTP/1.1\r\nHost: localhost\r\nAccess-Control-Request-Method: GET\r\n"
                                  "Access-Control-Request-Headers: x-korvex-access-token\r\n\r\n";
    const std::string withToken =
        "GET / HTTP/1.1\r\nHost: localhost\r\n" + std::string(AddonBase::AccessTokenHeader) + ": " + issuedToken + "\r\n\r\n";
    HttpResponse response;
    LoopbackClient stranger(port);
    // Both preflights go out in one send, so the second is already waiting when the first is
    // answered; only a server that stops reading leaves it unanswered.
    ASSERT_TRUE(stranger.Send(preflight + preflight));
    ASSERT_TRUE(stranger.ReadResponse(response, 5000));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("Access-Control-Allow-Headers"), "x-korvex-access-token");
    EXPECT_EQ(response.Header("Connection"), "close");
    EXPECT_FALSE(response.HasHeader("Keep-Alive"));
    EXPECT_TRUE(stranger.WaitForClose(3000));
    EXPECT_EQ(stranger.Pending(), "") << "the second preflight is not answered";

    LoopbackClient page(port);
    // The order is the test: the first request shows the token, the preflight carries none yet
    // keeps the connection, and the third proves that it still works.
    for (const std::string& request : {withToken, preflight, withToken}) {
        ASSERT_TRUE(page.Send(request));
        ASSERT_TRUE(page.ReadResponse(response, 5000));
        EXPECT_EQ(response.status, 200);
        EXPECT_FALSE(response.HasHeader("Connection")) << request;
        EXPECT_TRUE(response.HasHeader("Keep-Alive")) << request;
    }
}

TEST_F(AddonAdmissionTest, ATokenlessAdmissionInTestModeAdmitsNothingLater)
{
    addon.SetTestMode(true);
    EXPECT_EQ(Status("GET", "", ""), 200);
    addon.SetTestMode(false);
    // Had the earlier admission left a record that admits by address, this request would pass.
    EXPECT_EQ(Status("GET", "", ""), 403);
    EXPECT_EQ(Status("GET", "debug/info", ""), 403);
}

TEST_F(AddonAdmissionTest, TheRecordsOfRefusedRequestsStayBounded)
{
    AccessTokenList& tokens = addon.GetAccessTokens();
    const Network::NetAddress local = Address("127.0.0.1");
    // Every guess is a different token, so each would need a record of its own if the list had no
    // bound.
    for (int i = 0; i < 10000; ++i)
        EXPECT_FALSE(tokens.Admit("guess-" + std::to_string(i), local, L"element/wall", false));
    const std::vector<AccessTokenRecord> records = tokens.ObservedRecords();
    ASSERT_EQ(records.size(), AccessTokenList::MaxObservedRecords);
    // The newest record is at the back, so the older ones gave way; it was observed once because
    // no guess repeats.
    EXPECT_EQ(records.back().token, "guess-9999");
    EXPECT_EQ(records.back().kind, AccessTokenRecord::RefusedFromAddress);
    EXPECT_EQ(records.back().observed, 1);
    // Over the wire as well: the list does not grow past its bound.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Status("GET", "", "wrong"), 403);
    EXPECT_EQ(tokens.ObservedRecords().size(), AccessTokenList::MaxObservedRecords);
}

TEST(AccessTokenListTest, AddressesDecideBeforeTokens)
{
    AccessTokenList tokens;
    const std::string issued = tokens.Issue();
    struct Case {
        const char* address;
        bool loopback;
    };
    // The cases cover the whole 127 block and the IPv4-mapped form, with "::2" as the nearest miss
    // to "::1".
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.8.9.10", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"10.0.0.7", false},
        {"192.168.1.2", false},
        {"::2", false},
        {"fe80::1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const Network::NetAddress address = Address(c.address);
        EXPECT_EQ(AccessTokenList::IsLoopback(address), c.loopback);
        // From an address that is not loopback even the valid token is refused, and so is a
        // missing one in test mode.
        EXPECT_EQ(tokens.Admit(issued, address, L"element/wall", false), c.loopback);
        EXPECT_EQ(tokens.Admit("", address, L"element/wall", true), c.loopback);
        EXPECT_FALSE(tokens.Admit("", address, L"cef", true)) << "the bridge route needs the issued token";
        EXPECT_EQ(tokens.Admit(issued, address, L"cef", false), c.loopback);
    }
    // A default-built address must not count as local.
    EXPECT_FALSE(AccessTokenList::IsLoopback(Network::NetAddress()));
}

} // namespace
} // namespace korvex::test
