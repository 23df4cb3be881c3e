/*
 * Runs HTTPServer inside the test process and lets curl and Python's http.client fetch from it, so
 * the protocol is judged by clients that share no code with the server. RunCommand() gives the
 * exit code and the output, which is checked against expected text; large bodies go to a file in a
 * TempDir and are compared from there. A test skips itself when the program it needs is not
 * installed. The plain HTTP tests share a fixture with a short text and a large JSON answer, while
 * the TLS tests start their own servers with certificates from a test authority.
 */
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Streams/FileInputStream.h"
#include "Library/utils.h"
#include "support/LoopbackServer.h"
#include "support/TestCertificates.h"
#include "support/TempDir.h"

using korvex::test::FunctionHandler;
using korvex::test::RunCommand;

namespace {

// The shell's command -v exits with 0 when it finds the program. The name goes into the command
// line unquoted, so it has to be a plain word.
bool Have(const std::string& program)
{
    return RunCommand("command -v " + program + " >/dev/null 2>&1").first == 0;
}

// About 200 KB of JSON.
Json::Value BigValue()
{
    Json::Value value(Json::objectValue);
    // items refers to the array inside value, so appending to it fills value itself.
    Json::Value& items = value["items"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < 4000; ++i) {
        Json::Value item(Json::objectValue);
        item["id"] = i;
        // \xC4\x8D is one character in two UTF-8 bytes, so the comparison covers more than ASCII.
        item["name"] = "Material \xC4\x8D." + std::to_string(i);
        item["lambda"] = 0.035 + i / 1000.0;
        items.append(item);
    }
    return value;
}

class IndependentClientsTest : public testing::Test {
protected:
    void SetUp() override
    {
        server.RegisterRequestHandler(hello, L"hello");
        server.RegisterRequestHandler(big, L"big");
        port = korvex::test::StartOnFreePort(server);
        ASSERT_NE(port, 0);
        base = "http://127.0.0.1:" + std::to_string(port);
    }

    // value and the handlers are declared before server and are therefore destroyed after it; big
    // answers straight from value.
    Json::Value value = BigValue();
    FunctionHandler hello { [](HTTPRequest& request) { request.RespondHttp("hello", 200, "text/plain", ""); } };
    FunctionHandler big { [this](HTTPRequest& request) { request.RespondJson(value, 200, ""); } };
    HTTPServer server { "Clients" };
    int port = 0;
    std::string base;
};

TEST_F(IndependentClientsTest, CurlKeepsTheConnectionAlive)
{
    if (!Have("curl"))
        GTEST_SKIP() << "curl is not installed";
    // The number of new connections of each transfer follows its body.
    auto [code, output] = RunCommand("curl -sS -w ' %{num_connects};' " + base + "/hello " + base + "/hello 2>&1");
    ASSERT_EQ(code, 0) << output;
    // The count is 1 when curl opened a connection for the transfer and 0 when it used the one it
    // had, so the second number proves the reuse.
    EXPECT_EQ(output, "hello 1;hello 0;");
    auto [headCode, head] = RunCommand("curl -sS -i " + base + "/hello 2>&1");
    EXPECT_NE(head.find("Server: Korvex HTTP server 1.0"), std::string::npos) << head;

    // The option -0 makes curl speak HTTP/1.0; the server has to answer in that version and
    // announce the close.
    auto [code10, output10] = RunCommand("curl -sS -0 -i " + base + "/hello 2>&1");
    EXPECT_EQ(code10, 0);
    EXPECT_EQ(output10.substr(0, 15), "HTTP/1.0 200 OK");
    EXPECT_NE(output10.find("Connection: close"), std::string::npos) << output10;
}

TEST_F(IndependentClientsTest, CurlReadsTheChunkedJsonExactly)
{
    if (!Have("curl"))
        GTEST_SKIP() << "curl is not installed";
    korvex::test::TempDir folder;
    std::string file = (folder / "big.json").string();
    // -D - writes the headers to standard output and -o the body to the file, so output holds no
    // JSON, and the file holds the body after curl has removed the chunk framing.
    auto [code, output] = RunCommand("curl -sS -D - -o '" + file + "' " + base + "/big 2>&1");
    ASSERT_EQ(code, 0) << output;
    EXPECT_NE(output.find("Transfer-Encoding: chunked"), std::string::npos) << output;
    Json::Value back;
    ASSERT_TRUE(Json::Reader().parse(korvex::test::ReadFile(file), back));
    EXPECT_EQ(back, value);
}

TEST_F(IndependentClientsTest, PythonReadsTheChunkedJsonExactlyOnAKeptConnection)
{
    if (!Have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    korvex::test::TempDir folder;
    // One HTTPConnection sends the three requests in turn, and each body is read to its end before
    // the next request, as http.client demands. The slice [:0] prints nothing, so that line
    // matters only when the body is not valid UTF-8 or JSON: the script then fails and the exit
    // code shows it. The second /big overwrites the file, which ends up with the last body.
    std::string script = R"(
import http.client, json, sys
connection = http.client.HTTPConnection('127.0.0.1', )" + std::to_string(port) + R"()
results = []
for target in ('/big', '/hello', '/big'):
    connection.request('GET', target)
    response = connection.getresponse()
    body = response.read()
    results.append((response.status, response.getheader('Transfer-Encoding'), response.getheader('Content-Length'), len(body)))
    if target == '/big':
        sys.stdout.write(json.dumps(json.loads(body.decode('utf-8')), sort_keys=True)[:0])
        open(sys.argv[1], 'wb').write(body)
print(results)
)";
    korvex::test::WriteFile(folder / "client.py", script);
    std::string file = (folder / "body.json").string();
    auto [code, output] = RunCommand("python3 '" + (folder / "client.py").string() + "' '" + file + "' 2>&1");
    ASSERT_EQ(code, 0) << output;
    std::string bytes = korvex::test::ReadFile(file);
    EXPECT_GT(bytes.size(), 200000u);
    // Python prints None for a header that was not sent: the JSON comes chunked without a length,
    // the text with a length of 5 and no chunks. Both /big sizes are compared with the saved body,
    // so the first must be as long as the last.
    EXPECT_EQ(output, "[(200, 'chunked', None, " + std::to_string(bytes.size()) + "), (200, None, '5', 5), (200, 'chunked', None, "
            + std::to_string(bytes.size()) + ")]\n");
    Json::Value back;
    ASSERT_TRUE(Json::Reader().parse(bytes, back));
    EXPECT_EQ(back, value);
}

TEST(IndependentClientsTlsTest, CurlOverTlsWithTheServersCertificate)
{
    if (!Have("curl"))
        GTEST_SKIP() << "curl is not installed";
    korvex::test::TestCertificateAuthority authority("Korvex test CA");
    korvex::test::TestCredentials credentials = authority.IssueServer("localhost", { "localhost", "127.0.0.1" });
    HTTPServer server("TLS");
    FunctionHandler hello([](HTTPRequest& request) { request.RespondHttp("secret hello", 200, "text/plain", ""); });
    server.RegisterRequestHandler(hello, L"hello");
    // Gives 33000 to 52999, depending on the process, so test processes that run side by side
    // seldom begin at the same port; process 41234 gives 34234.
    int base = 33000 + getpid() % 20000;
    // The lengths count the null that ends c_str(), hence size() + 1.
    server.StartServer(true, base, 200, credentials.certificatePem.c_str(), static_cast<int>(credentials.certificatePem.size() + 1),
        credentials.keyPem.c_str(), static_cast<int>(credentials.keyPem.size() + 1));
    std::vector<int> ports = server.GetPorts();
    ASSERT_EQ(ports.size(), 1u);
    korvex::test::TempDir folder;
    korvex::test::WriteFile(folder / "ca.pem", authority.CertificatePem());
    std::string url = "https://127.0.0.1:" + std::to_string(ports[0]) + "/hello";
    auto [code, output] = RunCommand("curl -sS --cacert '" + (folder / "ca.pem").string() + "' -w ' %{num_connects};' " + url + " " + url + " 2>&1");
    // With --cacert curl verifies against the test authority, so an exit code of 0 includes a
    // passed certificate check.
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(output, "secret hello 1;secret hello 0;");
    // A plain request to the TLS port gets no answer in clear text.
    EXPECT_EQ(korvex::test::Exchange(ports[0], "GET /hello HTTP/1.1\r\nHost: localhost\r\n\r\n", 2000).status, 0);
}

TEST(IndependentClientsTlsTest, CurlGetsAFileBodyOverTlsAsOverAPlainConnection)
{
    // On a plain connection the body goes straight from the file, over TLS it is
    // read and encrypted: the same bytes either way, from the file's position on.
    if (!Have("curl"))
        GTEST_SKIP() << "curl is not installed";
    korvex::test::TempDir folder;
    // Several reads of the file, each of several chunks, the last one short.
    std::string data(40 * 65529 + 1000, '\0');
    // i * 131 alone would repeat every 256 bytes. The shifted term adds one every 2048 bytes, so
    // byte 0 is 0 but byte 2048 is 1, and neighbouring blocks differ.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 131 + (i >> 11));
    korvex::test::WriteFile(folder / "data.bin", data);
    // The handler opens a stream of its own for a request, so both servers can share it and an
    // answer does not depend on where an earlier one stopped.
    FunctionHandler file([&folder](HTTPRequest& request) {
        FileInputStream input(CUtils::StringUTF8ToWstring((folder / "data.bin").string()));
        input.Seek(3);
        // 1 << 40 is far more than the file holds; the answer is expected to end where the file
        // ends.
        request.RespondFile(input, 1LL << 40, 65529);
    });
    korvex::test::TestCertificateAuthority authority("Korvex test CA");
    const korvex::test::TestCredentials credentials = authority.IssueServer("localhost", { "localhost", "127.0.0.1" });
    korvex::test::WriteFile(folder / "ca.pem", authority.CertificatePem());
    HTTPServer plain("Plain");
    HTTPServer secure("TLS");
    plain.RegisterRequestHandler(file, L"file");
    secure.RegisterRequestHandler(file, L"file");
    const int plainPort = korvex::test::StartOnFreePort(plain);
    const int securePort = korvex::test::StartOnFreePort(secure, credentials);
    ASSERT_NE(plainPort, 0);
    ASSERT_NE(securePort, 0);
    for (const std::string& url : { "http://127.0.0.1:" + std::to_string(plainPort) + "/file",
             "https://127.0.0.1:" + std::to_string(securePort) + "/file" }) {
        const std::string out = (folder / "out.bin").string();
        // --noproxy '*' keeps proxy settings in the environment from sending the requests
        // elsewhere.
        auto [code, output] = RunCommand("curl -sS --noproxy '*' --cacert '" + (folder / "ca.pem").string() + "' -o '" + out
            + "' -w '%{http_code}' " + url + " 2>&1");
        EXPECT_EQ(code, 0) << url << ": " << output;
        EXPECT_EQ(output, "200") << url;
        // EXPECT_TRUE keeps a mismatch from printing two bodies of 2.6 MB.
        EXPECT_TRUE(korvex::test::ReadFile(out) == data.substr(3)) << url;
    }
}

} // namespace
