/*
 * Checks over loopback connections how HTTPServer maps a path to a handler and its parameters, and
 * what it answers itself: preflights, refusals, the index page. The fixture registers four
 * recording handlers on a filtering server and starts it; a test sends raw HTTP text, and the
 * handler echoes what routing made of it, so one string comparison covers route, local part and
 * parameters. Call counters show whether a handler or the filter ran. The lifetime tests register
 * handlers by pointer, which the server then deletes, and use gates to hold requests inside a
 * handler while its route is removed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <json/reader.h>
#include <json/value.h>

#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/URI.h"
#include "Diagnostics/exceptions.h"
#include "support/Gate.h"
#include "support/LoopbackServer.h"
#include "Library/utils.h"

using korvex::test::Exchange;
using korvex::test::Gate;
using korvex::test::HttpResponse;
using korvex::test::LoopbackClient;

namespace {

// Answers with its name, the URI's local part and the parameters, one per line.
class RecordingHandler : public MHTTPRequestHandler {
public:
    explicit RecordingHandler(std::string name) : m_name(std::move(name)) {}

    void HandleRequest(HTTPRequest& request) override
    {
        // Counted before the answer goes out, so a test that has read the answer finds the call
        // already in the count.
        ++calls;
        const URI& uri = request.GetURI();
        std::string text = m_name + "|" + CUtils::WstringToStringUTF8(uri.GetLocalPart());
        // Parameters come in the order GetParameters yields them, not that of the URL:
        // "/element/wall/42?id=5&geometry=1" gives geometry before id.
        for (const auto& [key, value] : uri.GetParameters())
            text += "|" + CUtils::WstringToStringUTF8(key) + "=" + CUtils::WstringToStringUTF8(value);
        request.RespondHttp(text, 200, "text/plain", "");
    }

    int calls = 0;

private:
    std::string m_name;
};

// A server whose filter answers requests of flagged routes itself when told to.
class FilteringServer : public HTTPServer {
public:
    FilteringServer() : HTTPServer("Routes") {}
    // Stops the server while this class's fields and its FilterRequest still exist; in the base
    // destructor they would already be gone.
    ~FilteringServer() override { StopServer(); }

    bool takeOver = false;
    // Counts every request that reaches the filter, those it lets through as well as those it
    // answers.
    int filtered = 0;
    std::wstring filteredPath;

protected:
    // True passes the request on to the handler. False means the filter has answered it, so it
    // must respond before returning false; the handler is then not called.
    bool FilterRequest(MHTTPRequestHandler& handler, const URI& uri, HTTPRequest& request) override
    {
        ++filtered;
        filteredPath = uri.GetLocalPart();
        if (!takeOver)
            return true;
        request.RespondHttp("filtered", 200, "text/plain", "");
        return false;
    }
};

class RouteTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        server.RegisterRequestHandler(wall, L"element/wall/(id)");
        server.RegisterRequestHandler(temp, L"temp/(path*)");
        // The slashes at both ends do not count: the index page lists this route as "a/(x)/(y)",
        // and "/a/1" matches it.
        server.RegisterRequestHandler(pair, L"/a/(x)/(y)/");
        server.RegisterRequestHandler(info, L"info");
        port = korvex::test::StartOnFreePort(server);
        // A fatal failure here also keeps the test body from running, so no test sends requests to
        // port 0.
        ASSERT_NE(port, 0);
    }

    // The blank line that ends the head is added here, so extra must hold whole header lines, each
    // with its own line end.
    HttpResponse Request(const std::string& method, const std::string& target, const std::string& extra = "")
    {
        return Exchange(port, method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n");
    }

    RecordingHandler wall { "wall" };
    RecordingHandler temp { "temp" };
    RecordingHandler pair { "pair" };
    RecordingHandler info { "info" };
    // Declared after the handlers and so destroyed before them: the routes refer to these
    // handlers, which the server does not own.
    FilteringServer server;
    int port = 0;
};

TEST_F(RouteTableTest, PathsToRoutesAndParameters)
{
    struct Case {
        const char* target;
        int status;
        const char* answer;
    };
    // Plain segments match whole, so "walls" is not "wall". Missing trailing parameters are left
    // out, but surplus segments give 404 unless the last parameter is starred, which takes the
    // rest with its slashes. An empty segment in the middle keeps its place: "/a//2" gives an
    // empty x and y=2. A path value beats a query value of the same name (id=42, not 5), and
    // percent escapes are decoded as UTF-8.
    const Case cases[] = {
        { "/element/wall/42", 200, "wall|element/wall|id=42" },
        { "/element/wall", 200, "wall|element/wall" },
        { "/element/wall/", 200, "wall|element/wall" },
        { "/element/wall/42/7", 404, "" },
        { "/element/walls/1", 404, "" },
        { "/element/wall/42?id=5&geometry=1", 200, "wall|element/wall|geometry=1|id=42" },
        { "/element/wall/%C5%99", 200, "wall|element/wall|id=\xC5\x99" },
        { "/temp/a/b/c.txt", 200, "temp|temp|path=a/b/c.txt" },
        { "/temp/x", 200, "temp|temp|path=x" },
        { "/temp/", 200, "temp|temp" },
        { "/a/1", 200, "pair|a|x=1" },
        { "/a//2", 200, "pair|a|x=|y=2" },
        { "/a/1/2", 200, "pair|a|x=1|y=2" },
        { "/a/1/2/3", 404, "" },
        { "/info", 200, "info|info" },
        { "/info/more", 404, "" },
        { "/nothing", 404, "" },
    };
    for (const Case& c : cases) {
        HttpResponse response = Request("GET", c.target);
        EXPECT_EQ(response.status, c.status) << c.target;
        EXPECT_EQ(response.body, c.answer) << c.target;
        if (c.status == 404) {
            // The status line up to its reason is 22 characters long; cutting there leaves the
            // rest of the head out of the comparison.
            EXPECT_EQ(response.head.substr(0, 22), "HTTP/1.1 404 Not Found") << c.target;
        }
    }
}

TEST_F(RouteTableTest, TheRouteRegisteredLastWins)
{
    RecordingHandler later("later");
    server.RegisterRequestHandler(later, L"element/wall/(id)");
    EXPECT_EQ(Request("GET", "/element/wall/1").body, "later|element/wall|id=1");
    // Removal needs both the handler and the plain part of the pattern, without "(id)". The older
    // route has the same plain part but another handler, so it stays and answers again.
    server.UnregisterRequestHandler(&later, L"element/wall");
    EXPECT_EQ(Request("GET", "/element/wall/1").body, "wall|element/wall|id=1");
}

TEST_F(RouteTableTest, PreflightIsAnsweredWithoutTheHandler)
{
    HttpResponse response = Request("OPTIONS", "/element/wall/1", "Access-Control-Request-Headers: X-Korvex-Access-Token\r\n");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(response.Header("Access-Control-Allow-Methods"), "POST, GET, OPTIONS");
    EXPECT_EQ(response.Header("Access-Control-Allow-Headers"), "X-Korvex-Access-Token");
    EXPECT_EQ(response.Header("Access-Control-Max-Age"), "86400");
    EXPECT_EQ(wall.calls, 0);
    // Without requested header names, the answer carries no list of allowed ones.
    EXPECT_FALSE(Request("OPTIONS", "/info").HasHeader("Access-Control-Allow-Headers"));
    // The route is looked up for a preflight too, so an unknown path gets 404 rather than a
    // general permission.
    EXPECT_EQ(Request("OPTIONS", "/nowhere").status, 404);
    EXPECT_EQ(info.calls, 0);
}

// A preflight's answer allows the header names exactly as the request asked for
// them, whatever they are; only a request that asks for none gets none.
TEST_F(RouteTableTest, APreflightAllowsTheRequestedHeadersAsSent)
{
    std::string longList = "content-type,x-korvex-access-token";
    // Each name carries the list's length so far, which keeps the names distinct: the list starts
    // at 34 characters, so the first is x-filler-34, which makes it 46, and the next is
    // x-filler-46.
    while (longList.size() < 60 * 1024)
        longList += ",x-filler-" + std::to_string(longList.size());
    const struct {
        const char* what;
        std::string requested;
    } cases[] = {
        {"a page's names", "content-type, X-Korvex-Access-Token"},
        {"a list of 60 KB", longList},
        {"what is no header name", "x-a, <script>, x b,,x-c"},
        {"nothing but what is no header name", "(\"\")"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        HttpResponse response = Request("OPTIONS", "/info", "Access-Control-Request-Headers: " + test.requested + "\r\n");
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.Header("Access-Control-Allow-Headers"), test.requested);
    }
}

TEST_F(RouteTableTest, ExpectContinueIsRefusedAndTheConnectionCloses)
{
    LoopbackClient client(port);
    // The two body bytes go out together with the head, without waiting for an interim answer; the
    // refusal must still arrive, and the close after it.
    ASSERT_TRUE(client.Send("POST /info HTTP/1.1\r\nHost: localhost\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nab"));
    HttpResponse response;
    ASSERT_TRUE(client.ReadResponse(response));
    EXPECT_EQ(response.head.substr(0, response.head.find("\r\n")), "HTTP/1.1 417 Unknown");
    EXPECT_EQ(response.Header("Connection"), "close");
    EXPECT_TRUE(client.WaitForClose(3000));
    EXPECT_EQ(info.calls, 0);
}

TEST_F(RouteTableTest, FlaggedRoutesGoThroughTheFilter)
{
    RecordingHandler flagged("flagged");
    server.RegisterRequestHandler(flagged, L"flagged/(id)", HTTPServer::FilteredRoute);
    EXPECT_EQ(Request("GET", "/flagged/3").body, "flagged|flagged|id=3");
    EXPECT_EQ(server.filtered, 1);
    // The filter sees the path with its parameters already split off: "flagged", not "flagged/3".
    EXPECT_EQ(server.filteredPath, L"flagged");
    server.takeOver = true;
    EXPECT_EQ(Request("GET", "/flagged/3").body, "filtered");
    EXPECT_EQ(flagged.calls, 1);
    EXPECT_EQ(Request("GET", "/info").body, "info|info");
    // The request for /info left the count at 2 although takeOver was still set: a route
    // registered without the flag bypasses the filter.
    EXPECT_EQ(server.filtered, 2);
}

TEST_F(RouteTableTest, UnregisteringByPrefixOrAll)
{
    RecordingHandler shared("shared");
    server.RegisterRequestHandler(shared, L"one/(x)");
    server.RegisterRequestHandler(shared, L"two");
    // The same handler serves two routes; naming one plain part removes that route only, and "two"
    // goes on answering.
    server.UnregisterRequestHandler(&shared, L"one");
    EXPECT_EQ(Request("GET", "/one/1").status, 404);
    EXPECT_EQ(Request("GET", "/two").body, "shared|two");
    server.UnregisterRequestHandler(&shared, L"");
    EXPECT_EQ(Request("GET", "/two").status, 404);
}

TEST_F(RouteTableTest, OwnedHandlersAreDeletedWithTheirRoute)
{
    struct Counted : MHTTPRequestHandler {
        explicit Counted(int& deleted) : m_deleted(deleted) {}
        ~Counted() override { ++m_deleted; }
        void HandleRequest(HTTPRequest& request) override { request.Respond(204); }
        int& m_deleted;
    };
    int deleted = 0;
    auto* owned = new Counted(deleted);
    // Passing a pointer hands the handler to the server, which deletes it when its route goes;
    // handlers passed by reference stay with the caller.
    server.RegisterRequestHandler(owned, L"owned");
    EXPECT_EQ(Request("GET", "/owned").status, 204);
    server.UnregisterRequestHandler(owned, L"owned");
    EXPECT_EQ(deleted, 1);
    {
        HTTPServer other("Other");
        // This server is never started, so its destructor alone must delete the handler, taking
        // the count from 1 to 2.
        other.RegisterRequestHandler(new Counted(deleted), L"x");
    }
    EXPECT_EQ(deleted, 2);
}

// Holds each request at the gate that its parameter n names (0 or 1), then
// answers with a member of its own; counts its destructions.
class LatchedHandler : public MHTTPRequestHandler {
public:
    LatchedHandler(Gate* gates, std::atomic<int>& destroyed) : m_gates(gates), m_destroyed(destroyed) {}
    ~LatchedHandler() override { ++m_destroyed; }

    void HandleRequest(HTTPRequest& request) override
    {
        std::wstring n;
        request.GetURI().GetParameter(L"n", n);
        // Only "1" picks the second gate; any other value, or none, picks the first. The worker
        // waits here until the test opens that gate.
        m_gates[n == L"1" ? 1 : 0].Enter();
        // Reads a member after the wait, so the handler must still exist even if its route was
        // removed meanwhile.
        request.RespondHttp(m_answer, 200, "text/plain", "");
    }

private:
    Gate* m_gates;
    std::atomic<int>& m_destroyed;
    std::string m_answer = "done";
};

// Opens the gates when the test ends, so that a failed test does not leave
// workers waiting for ever.
struct GatesOpenedAtEnd {
    ~GatesOpenedAtEnd()
    {
        for (Gate* gate : gates)
            gate->Open();
    }
    std::vector<Gate*> gates;
};

// Regression: unregistering an owned handler deleted it at once, and the
// requests still running in it went on with a freed object.
TEST(RouteLifetimeTest, OwnedHandlerUnregisteredWhileItsRequestsRunLivesUntilTheLastEnds)
{
    constexpr int WaitMs = 20000;
    Gate gates[2];
    // Atomic because the handler may be destroyed on a server thread while the test thread reads
    // the count.
    std::atomic<int> destroyed { 0 };
    {
        HTTPServer server("Lifetime");
        // Declared after the server, so it is destroyed first: on an early return the gates are
        // open before the server's destructor runs.
        GatesOpenedAtEnd opener { { &gates[0], &gates[1] } };
        auto* handler = new LatchedHandler(gates, destroyed);
        server.RegisterRequestHandler(handler, L"latched/(n)");
        int port = korvex::test::StartOnFreePort(server);
        ASSERT_NE(port, 0);
        LoopbackClient first(port);
        LoopbackClient second(port);
        ASSERT_TRUE(first.Send("GET /latched/0 HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        ASSERT_TRUE(second.Send("GET /latched/1 HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        // Both requests must be inside the handler before the route is removed; one arriving later
        // would get 404 and hold nothing.
        ASSERT_TRUE(gates[0].WaitForInside(1, WaitMs));
        ASSERT_TRUE(gates[1].WaitForInside(1, WaitMs));

        // The join returns while both gates are still closed, so unregistering does not wait for
        // the running requests.
        std::thread([&] { server.UnregisterRequestHandler(handler, L"latched"); }).join();
        EXPECT_EQ(destroyed, 0);
        // New requests no longer find the route, although the handler behind it is still alive.
        EXPECT_EQ(Exchange(port, "GET /latched/0 HTTP/1.1\r\nHost: localhost\r\n\r\n", WaitMs).status, 404);

        HttpResponse response;
        gates[0].Open();
        ASSERT_TRUE(first.ReadResponse(response, WaitMs));
        EXPECT_EQ(response.body, "done");
        // The second request is still inside, so the end of the first must not free the handler.
        EXPECT_EQ(destroyed, 0);
        gates[1].Open();
        ASSERT_TRUE(second.ReadResponse(response, WaitMs));
        EXPECT_EQ(response.body, "done");
        // Let go when its last request ended, before that request's answer went out.
        EXPECT_EQ(destroyed, 1);
    }
    // Still one after the server is gone: its destructor does not delete the handler a second
    // time.
    EXPECT_EQ(destroyed, 1);
}

TEST_F(RouteTableTest, PatternWithAPlainSegmentAfterAParameterIsRefused)
{
    RecordingHandler bad("bad");
    try {
        server.RegisterRequestHandler(bad, L"a/(x)/b");
        FAIL();
    } catch (const KXException& exception) {
        EXPECT_STREQ(exception.what(), "Custom parameters can be mapped only at the end of the address not in the middle");
    }
    // The refused pattern shares its first segment with the fixture's route, which must keep
    // working after the exception.
    EXPECT_EQ(Request("GET", "/a/1").body, "pair|a|x=1");
}

TEST_F(RouteTableTest, IndexPageInJsonAndHtml)
{
    RecordingHandler listed("listed");
    server.RegisterRequestHandler(listed, L"kind/(name)[one, two]");
    server.RegisterRequestHandler(listed, L"odd/()/[x]");
    server.SetServerName("Korvex tools");

    HttpResponse json = Request("GET", "/?format=json");
    EXPECT_EQ(json.Header("Content-Type"), "application/json");
    EXPECT_TRUE(json.chunked);
    Json::Value page;
    ASSERT_TRUE(Json::Reader().parse(json.body, page));
    EXPECT_EQ(page["title"].asString(), "Korvex HTTPServer");
    EXPECT_EQ(page["server_name"].asString(), "Korvex tools");
    std::vector<std::string> handlers;
    for (const Json::Value& handler : page["handlers"])
        handlers.push_back(handler.asString());
    // Routes appear in registration order and in normalised form: outer slashes are dropped, the
    // space in "[one, two]" goes, and the separate segment "[x]" after "()" is left out.
    EXPECT_EQ(handlers, (std::vector<std::string> { "", "element/wall/(id)", "temp/(path*)", "a/(x)/(y)", "info",
                            "kind/(name)[one,two]", "odd/()" }));

    // The format value is case-sensitive: "JSON" is not recognised and gives the same HTML page as
    // no format at all.
    HttpResponse html = Request("GET", "/?format=JSON");
    EXPECT_EQ(html.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(html.body,
        "Korvex HTTPServer<br/>Korvex tools<br/><br/> List of supported requests:<br/>/<br/>/element/wall/(id)<br/>"
        "/temp/(path*)<br/>/a/(x)/(y)<br/>/info<br/>/kind/(name)[one,two]<br/>/odd/()<br/>");
    EXPECT_EQ(Request("GET", "/").body, html.body);
}

} // namespace
