/*
 * Checks how HTTPConnector follows redirects: which Location values it accepts, how many hops it
 * allows, what it repeats or drops on the next request, and that it refuses to go from https to
 * http. Loopback peers play the servers and pick their answer by the index of the request, counted
 * from 0. Nothing is sent when a connector is set up; GetResponseCode runs the whole chain, so
 * method, headers and body are set before it. The tests then compare the result with the requests
 * that the peers recorded.
 */
#include <gtest/gtest.h>

#include <string>

#include "Network/ClientTestSupport.h"
#include "Network/CookiesManager.h"
#include "Network/HTTPConnector.h"
#include "Network/MultipartBody.h"
#include "Network/Socket.h"
#include "Platform/TrustAnchors.h"
#include "Diagnostics/exceptions.h"
#include "support/LoopbackPeer.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

using korvex::test::HasHeaderLine;
using korvex::test::LoopbackPeer;
using korvex::test::Ok;
using korvex::test::RecordingPeer;
using korvex::test::RequestLine;

namespace {

// `extra` must consist of whole header lines, each with its CRLF. The body "moved" lets a test
// tell the redirect answer itself from the final one.
std::string Redirect(int status, const std::string& location, const std::string& extra = "")
{
    return LoopbackPeer::Response(status, "Location: " + location + "\r\n" + extra, "moved");
}

class HTTPConnectorRedirectTest : public korvex::test::ClientFixtureBase, public testing::Test {
};

} // namespace

TEST_F(HTTPConnectorRedirectTest, LocationsDecideTheNextTarget)
{
    struct Case {
        const char* name;
        int status;
        std::string location; // "{port}" stands for the peer's port
        std::string secondRequestLine; // empty: the redirect answer is the result
    };
    // Only an absolute path or a full URL is followed. A full URL without a path gets "/", also in
    // front of a query. For a relative or an empty location the redirect answer itself is handed
    // to the caller, with its status and body.
    const Case cases[] = {
        {"absolute path", 302, "/new/place?q=1", "GET /new/place?q=1 HTTP/1.1"},
        {"full URL", 301, "http://127.0.0.1:{port}/other", "GET /other HTTP/1.1"},
        {"full URL without a path", 302, "http://127.0.0.1:{port}", "GET / HTTP/1.1"},
        {"full URL with a query only", 302, "http://127.0.0.1:{port}?a=b", "GET /?a=b HTTP/1.1"},
        {"relative without a slash", 302, "elsewhere", ""},
        {"empty", 302, "", ""},
    };
    for (const Case& c : cases) {
        // The handler holds this by reference, because the port is known only once the peer
        // exists. It is set before the first request goes out.
        int port = 0;
        RecordingPeer peer([&](const std::string&, int index) {
            if (index > 0)
                return Ok("final");
            std::string location = c.location;
            size_t at = location.find("{port}");
            if (at != std::string::npos)
                location.replace(at, 6, std::to_string(port));
            return Redirect(c.status, location);
        });
        port = peer.Peer().Port();
        auto connector = Connector(peer.Url("/start"));
        if (c.secondRequestLine.empty()) {
            EXPECT_EQ(connector->GetResponseCode(), c.status) << c.name;
            EXPECT_EQ(connector->GetReceivedBody(), "moved") << c.name;
            // A single request proves that the location was not tried.
            EXPECT_EQ(peer.Requests().size(), 1u) << c.name;
            continue;
        }
        EXPECT_EQ(connector->GetResponseCode(), 200) << c.name;
        EXPECT_EQ(connector->GetReceivedBody(), "final") << c.name;
        ASSERT_EQ(peer.Requests().size(), 2u) << c.name;
        EXPECT_EQ(RequestLine(peer.Requests()[1]), c.secondRequestLine) << c.name;
    }
}

TEST_F(HTTPConnectorRedirectTest, BudgetOfRedirects)
{
    struct Case {
        bool follow;
        size_t requests;
    };
    // The first request counts towards the limit: 30 requests are 29 followed redirects, and 3 are
    // two.
    for (const Case c : {Case{true, 30}, Case{false, 3}}) {
        // Each hop leads to a new path, so it is the count that ends the chain and not a repeated
        // URL.
        RecordingPeer peer([](const std::string&, int index) { return Redirect(302, "/hop" + std::to_string(index)); });
        auto connector = Connector(peer.Url("/"));
        connector->SetFollowRedirects(c.follow);
        EXPECT_EQ(connector->IsFollowRedirects(), c.follow);
        try {
            connector->GetResponseCode();
            ADD_FAILURE() << c.follow;
        } catch (const KXIOException& error) {
            EXPECT_STREQ(error.what(), "Too many redirects");
        }
        EXPECT_EQ(peer.Requests().size(), c.requests) << c.follow;
    }
    // Redirects off still follows up to two.
    RecordingPeer twice([](const std::string&, int index) { return index < 2 ? Redirect(302, "/again") : Ok(); });
    // Requests 0 and 1 are redirected and request 2 gets the 200, which is exactly what the limit
    // of three allows.
    auto connector = Connector(twice.Url("/"));
    connector->SetFollowRedirects(false);
    EXPECT_EQ(connector->GetResponseCode(), 200);
}

TEST_F(HTTPConnectorRedirectTest, RepeatsMethodAndBodyButDropsCredentialsForAnotherHost)
{
    // The test needs two names for the same machine. Where localhost does not resolve, there is no
    // second host to be redirected to.
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    RecordingPeer target([](const std::string&, int) { return Ok(); });
    const std::string elsewhere = "http://localhost:" + std::to_string(target.Peer().Port()) + "/landed";
    // The first hop stays on the origin and the second leaves it, so one chain shows both the kept
    // and the dropped headers.
    RecordingPeer origin([&](const std::string&, int index) {
        return index == 0 ? Redirect(302, "/same") : Redirect(302, elsewhere);
    });
    auto connector = Connector(origin.Url("/"));
    connector->SetRequestMethod("PUT");
    connector->AddHeader("Authorization", "Bearer secret");
    connector->AddHeader("Proxy-Authorization", "Basic c2VjcmV0");
    connector->AddHeader("Cookie", "session=secret");
    connector->AddHeader("X-Kept", "1");
    connector->AddStringData("payload");
    EXPECT_EQ(connector->GetResponseCode(), 200);

    ASSERT_EQ(origin.Requests().size(), 2u);
    const std::string sameHost = origin.Requests()[1];
    // A 302 does not turn the PUT into a GET.
    EXPECT_EQ(RequestLine(sameHost), "PUT /same HTTP/1.1");
    EXPECT_TRUE(HasHeaderLine(sameHost, "Authorization: Bearer secret"));
    EXPECT_TRUE(HasHeaderLine(sameHost, "Cookie: session=secret"));

    ASSERT_EQ(target.Requests().size(), 1u);
    const std::string otherHost = target.Requests()[0];
    EXPECT_EQ(RequestLine(otherHost), "PUT /landed HTTP/1.1");
    EXPECT_TRUE(HasHeaderLine(otherHost, "Host: localhost:" + std::to_string(target.Peer().Port())));
    EXPECT_TRUE(HasHeaderLine(otherHost, "X-Kept: 1"));
    // This search also rules out Proxy-Authorization, which contains the same word. The next one
    // catches the bearer token and the cookie value under whatever header name.
    EXPECT_EQ(otherHost.find("Authorization"), std::string::npos);
    EXPECT_EQ(otherHost.find("secret"), std::string::npos);
    // The last 7 bytes are the length of "payload": the body is sent again even to the other host.
    EXPECT_EQ(otherHost.substr(otherHost.size() - 7), "payload");
}

TEST_F(HTTPConnectorRedirectTest, MultipartPostRedirectedSendsTheClosingBoundaryOnce)
{
    RecordingPeer peer([](const std::string&, int index) { return index == 0 ? Redirect(302, "/again") : Ok(); });
    auto connector = Connector(peer.Url("/form"));
    // A form parsed from a multipart body is written as multipart again.
    MultipartBody multipart;
    multipart.ParseMultipart(
        "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\n", "b");
    connector->AddMultipartData(multipart);
    // Adding the form is enough to make the request a POST; the test never sets a method.
    EXPECT_EQ(connector->GetMethod(), "POST");
    EXPECT_EQ(connector->GetResponseCode(), 200);
    ASSERT_EQ(peer.Requests().size(), 2u);
    // Each request is checked against the boundary it declares itself, so the test does not depend
    // on both using the same one.
    for (const std::string& request : peer.Requests()) {
        EXPECT_EQ(RequestLine(request).substr(0, 5), "POST ");
        size_t typeAt = request.find("Content-Type: multipart/form-data");
        ASSERT_NE(typeAt, std::string::npos);
        // Skips the 9 characters of "boundary=", so that the value runs from there to the end of
        // the line.
        size_t boundaryAt = request.find("boundary=", typeAt) + 9;
        std::string boundary = request.substr(boundaryAt, request.find("\r\n", boundaryAt) - boundaryAt);
        const std::string closing = "--" + boundary + "--";
        size_t first = request.find(closing);
        ASSERT_NE(first, std::string::npos);
        // A body whose end was written again for the repeated request would contain the closing
        // boundary twice.
        EXPECT_EQ(request.find(closing, first + 1), std::string::npos);
        EXPECT_EQ(request.substr(request.size() - closing.size() - 2), closing + "\r\n");
        MultipartBody received;
        // The body starts 4 bytes after the start of the blank line's CRLF pair. Parsing it back
        // shows that the field survived the redirect.
        received.ParseMultipart(request.substr(request.find("\r\n\r\n") + 4), boundary);
        EXPECT_EQ(received.GetPart(L"a"), L"1");
    }
}

TEST_F(HTTPConnectorRedirectTest, SetCookieOfARedirectReachesTheNextRequest)
{
    if (!korvex::test::LocalhostResolves())
        GTEST_SKIP() << korvex::test::LocalhostUnresolvedReason;
    // Both cookies come with the redirect itself, so they must be stored before the next request
    // is built.
    RecordingPeer peer([](const std::string&, int index) {
        return index == 0 ? Redirect(302, "/next", "Set-Cookie: first=1; Path=/\r\nSet-Cookie: second=2; Path=/\r\n")
                          : Ok();
    });
    // The host name keeps these cookies away from the other tests' 127.0.0.1.
    auto connector = Connector("http://localhost:" + std::to_string(peer.Peer().Port()) + "/start");
    EXPECT_EQ(connector->GetResponseCode(), 200);
    ASSERT_EQ(peer.Requests().size(), 2u);
    // Holds only while no earlier test has left a localhost cookie in the cookie manager, which is
    // shared by the whole process.
    EXPECT_EQ(peer.Requests()[0].find("Cookie:"), std::string::npos);
    // Both cookies share one header line, in the order in which they were set.
    EXPECT_TRUE(HasHeaderLine(peer.Requests()[1], "Cookie: first=1; second=2"));
    EXPECT_EQ(HTTPConnector::GetGlobalCookiesManager().GenerateCookiesHeaderForHost("localhost"),
        "Cookie: first=1; second=2");
}

TEST_F(HTTPConnectorRedirectTest, HttpsToHttpIsRefused)
{
    korvex::test::TestCertificateAuthority authority("Client Test CA");
    korvex::test::TempDir folder;
    // The file has to exist before a connection looks for the authority that signed the peer's
    // certificate.
    korvex::test::WriteFile(folder / "ca.pem", authority.CertificatePem());
    korvex::test::ScopedEnvironment trust(Platform::ExtraCaFileVariable, (folder / "ca.pem").string());
    Network::Socket::Cleanup();

    RecordingPeer plain([](const std::string&, int) { return Ok("plain"); });
    const std::string downgrade = plain.Url("/plain");
    // This vector and the lock are declared before `secure`, so they outlive the peer whose
    // handler uses them.
    std::vector<std::string> secureRequests;
    std::mutex lock;
    LoopbackPeer secure(
        [&](korvex::test::PeerConnection& connection) {
            // One connection may carry several requests, so the handler reads until an empty
            // message says that the client is done.
            for (;;) {
                std::string request = connection.ReadMessage();
                if (request.empty())
                    return;
                std::lock_guard<std::mutex> guard(lock);
                secureRequests.push_back(request);
                // The count already includes the current request and is shared by all connections,
                // so the order holds whether or not the client reuses one. The first answer leads
                // to the same https port, which is allowed, and later ones lead to plain http.
                connection.Send(secureRequests.size() == 1 ? Redirect(302, "https://127.0.0.1:"
                        + std::to_string(connection.Socket().GetLocalAddress().GetPort()) + "/secure")
                                                           : Redirect(302, downgrade));
            }
        },
        authority.IssueServer("127.0.0.1", {"127.0.0.1"}), authority.CertificatePem());

    auto connector = Connector(secure.Url("/"));
    try {
        connector->GetResponseCode();
        FAIL();
    } catch (const KXIOException& error) {
        EXPECT_STREQ(error.what(), "Redirect from https to http refused");
    }
    // The handler may still be running on its own thread, so the vector is read under the lock.
    std::lock_guard<std::mutex> guard(lock);
    // Two requests show that the hop from https to https was followed; the empty list of the plain
    // peer shows that the refusal came before anything was sent there.
    EXPECT_EQ(secureRequests.size(), 2u);
    EXPECT_TRUE(plain.Requests().empty());
    Network::Socket::Cleanup();
}
