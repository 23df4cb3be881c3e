/*
 * Runs KorvexSigner::Do_Signing against a loopback HTTP or HTTPS service and a signer packed by
 * the test, then checks the result, the log, the pauses and the files left behind. A test packs
 * the signer and sets the service's answer before the call. Do_Signing then queries the service,
 * and only an accepted answer leads to a signer run, whose arguments and configuration come back
 * through the record file. A missing record therefore means that no signer ran. Pauses are
 * collected in a list shared by the process, which the fixture clears for each test.
 */
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Addon/AddonWaits.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/Socket.h"
#include "Network/URI.h"
#include "Platform/TrustAnchors.h"
#include "Signing/SignerProcessFixture.h"
#include "support/DrippingPeer.h"
#include "support/LoopbackServer.h"
#include "support/TestCertificates.h"

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;

// The 400 is a field of the body, not the HTTP status. This answer has counts but no timestamp
// account, and the signer still runs with it.
const char* const CountsOnly = R"({"code": 400, "available_stamps": 7, "limit_reset_date": "2025-03-01", "limit": {"month": 20}})";
const char* const Password = "p@ss w0rd!";
// Built around Password so that the value sent by the service and the value expected in the
// signer's configuration cannot drift apart.
const std::string Granted = std::string(R"({"code": 200, "available_stamps": 5, "limit_reset_date": "2025-04-01", )")
    + R"("limit": {"month": 30}, "timestamp_server": {"username": "tsa-user", "password": ")" + Password
    + R"(", "url": "http://tsa.example/"}})";

// The signing-stamps service: answers every request with the body it is given and
// keeps the query parameters of each request.
class StampsService {
public:
    explicit StampsService(const korvex::test::TestCredentials* tls = nullptr)
        : m_handler([this](HTTPRequest& request) { Serve(request); }), m_server("Signing stamps")
    {
        // Registered before the server starts, so the first request already finds its handler.
        // Address() ends at the root, so the client has to add this path itself.
        m_server.RegisterRequestHandler(m_handler, L"tools/use-signing-stamps");
        if (tls == nullptr) {
            m_port = korvex::test::StartOnFreePort(m_server);
        } else {
            // The process id picks the port, so that test processes running side by side rarely
            // meet: id 61234 gives 30000 + 11234 = 41234, and the range is 30000 to 54999. Both
            // lengths count the terminating null of the PEM text.
            m_server.StartServer(true, 30000 + getpid() % 25000, 200, tls->certificatePem.c_str(),
                static_cast<int>(tls->certificatePem.size() + 1), tls->keyPem.c_str(),
                static_cast<int>(tls->keyPem.size() + 1));
            // The port is read back from the server. An empty list means it did not start, and the
            // 0 makes IsRunning() false.
            m_port = m_server.GetPorts().empty() ? 0 : m_server.GetPorts().back();
        }
        m_scheme = tls == nullptr ? "http" : "https";
    }

    void Answer(const std::string& body)
    {
        // The server answers while the test thread is blocked inside Do_Signing, so the body and
        // the request list are shared between threads and are touched only under m_lock.
        std::lock_guard<std::mutex> guard(m_lock);
        m_body = body;
    }

    std::string Address() const { return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + "/"; }
    bool IsRunning() const { return m_port != 0; }

    // Returns a copy made under the lock, so a test can inspect it while the server goes on
    // serving.
    std::vector<URI::Parameters> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }

private:
    void Serve(HTTPRequest& request)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Stored before the response goes out: once the client has its answer, the request is
        // already in the list. The HTTP status stays 200 whatever the body says, so the tests vary
        // only the code inside the JSON.
        m_requests.push_back(request.GetURI().GetParameters());
        request.RespondHttp(m_body, 200, "application/json");
    }

    korvex::test::FunctionHandler m_handler;
    HTTPServer m_server;
    std::string m_scheme;
    int m_port = 0;
    std::mutex m_lock;
    std::string m_body;
    std::vector<URI::Parameters> m_requests;
};

// For lines whose tail varies, such as an exception text or a length. rfind with position 0 can
// match only at the start of the line, so a prefix in the middle does not count.
bool LoggedStartingWith(const std::wstring& prefix)
{
    for (const std::wstring& line : korvex::test::LoggedLines()) {
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

class SignerProcessClient : public korvex::test::SignerProcessFixture {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test talks to a service
    // that never started.
    void SetUp() override { ASSERT_TRUE(m_service.IsRunning()); }

    // The body stays in place after the call, so a repeated query would get the same answer.
    int Sign(const std::string& body, const std::string& software = "archicad")
    {
        m_service.Answer(body);
        return KorvexSigner::Do_Signing(m_service.Address(), software);
    }

    // The record holds the configuration as a string that is itself JSON, hence the second parse.
    Json::Value SeenConfig() const
    {
        Json::Value config;
        Json::Reader().parse(Record()["config"].asString(), config);
        return config;
    }

    StampsService m_service;
};

TEST_F(SignerProcessClient, AnswersOfTheServiceDecideWhetherTheSignerRuns)
{
    // signerExit is what the packed signer would return if it ran, and result is what Do_Signing
    // has to return. They are separate because a refused answer gives 1 although the script would
    // exit with 0.
    struct Case {
        const char* why;
        std::string body;
        int signerExit;
        int result;
        std::vector<std::wstring> logged;
    };
    // Code 400 needs the counts and the limit, and code 200 also needs a complete timestamp
    // account. Anything else gives 1 without starting the signer. A body that is not JSON, or has
    // no code, is reported as 500. The logged excerpt is cut at 30 characters, so the 32
    // characters of the HTML answer lose their last two.
    const Case cases[] = {
        {"400 with the counts", CountsOnly, 0, 0, {L"Service details - AvailableStamps: 7, MonthLimit: 20"}},
        {"400, the signer exits with 3", CountsOnly, 3, 3, {L"DecompressAndRun completed with result: 3"}},
        {"200 with the account", Granted, 0, 0, {L"Service details - LimitResetDate: 2025-04-01"}},
        {"200 without the password",
            R"({"code": 200, "available_stamps": 5, "limit_reset_date": "x", "limit": {}, "timestamp_server": {"username": "u", "url": "v"}})",
            0, 1, {L"Error code: 200 - Missing timestamp server fields in the response"}},
        {"200 without the server", R"({"code": 200, "available_stamps": 5, "limit_reset_date": "x", "limit": {}})", 0, 1,
            {L"Error code: 200 - Missing expected fields in the response for code 200"}},
        {"400 without the limit", R"({"code": 400, "available_stamps": 5, "limit_reset_date": "x"})", 0, 1,
            {L"Error code: 400 - Missing expected fields in the response for code 400"}},
        {"not JSON", "<html>Service Unavailable</html>", 0, 1,
            {L"Received response - first 30 chars: <html>Service Unavailable</htm",
                L"Error parsing response: Unexpected server response",
                L"Error code: 500 - Error acquiring user PRO info: Unexpected server response"}},
        {"JSON without a code", R"({"available_stamps": 5})", 0, 1,
            {L"SigningStampsApi response code: 500", L"Error in Do_Signing - will log the error code",
                L"Error code: 500 - Error acquiring user PRO info: Unknown error", L"Exiting Do_Signing"}},
        {"another code with its error", R"({"code": 403, "error": "Žádná licence PRO"})", 0, 1,
            {L"Error code: 403 - Error acquiring user PRO info: Žádná licence PRO"}},
    };
    for (const Case& c : cases) {
        // Without this, the record of an earlier case would pass for a run of this one.
        fs::remove(m_record);
        Pack(Script(c.signerExit));
        EXPECT_EQ(Sign(c.body), c.result) << c.why;
        // Result 1 serves as the mark of "not run". That holds only while no case lets the signer
        // itself exit with 1.
        EXPECT_EQ(fs::exists(m_record), c.result != 1) << c.why;
        for (const std::wstring& line : c.logged)
            EXPECT_TRUE(korvex::test::WasLogged(line)) << c.why << ": " << CUtils::WstringToStringUTF8(line);
        EXPECT_TRUE(LeftInSigningFolder().empty()) << c.why;
    }
}

TEST_F(SignerProcessClient, AnAvailableCountGivenAsTextIsAJsonLogicError)
{
    Pack(Script(0));
    // The count is the string "7", which JsonCpp refuses to convert to an integer by throwing its
    // logic error. The run has to turn that into result 1 rather than let it escape.
    EXPECT_EQ(Sign(R"({"code": 400, "available_stamps": "7", "limit_reset_date": "x", "limit": {"month": 1}})"), 1);
    EXPECT_TRUE(LoggedStartingWith(L"JSON Logic Error: "));
    EXPECT_FALSE(fs::exists(m_record));
}

TEST_F(SignerProcessClient, TheCountsReachTheSignerWithoutAnAccount)
{
    Pack(Script(0));
    EXPECT_EQ(Sign(CountsOnly), 0);
    const Arguments arguments = RecordedArguments();
    // Two entries for --config and its path, then twelve for six more options. It is fatal because
    // the lines below index the vector.
    ASSERT_EQ(arguments.size(), 14u);
    EXPECT_EQ(arguments[0], "--config");
    EXPECT_EQ(fs::path(arguments[1]).parent_path(), SigningFolder());
    EXPECT_EQ(Arguments(arguments.begin() + 2, arguments.end()),
        (Arguments{"--consoleOutput", "false", "--includeSignatureText", "false", "--remainingTimeStamps", "7",
            "--monthlyLimit", "20", "--resetDate", "2025-03-01", "--language", "cs-CZ"}));
    const Json::Value config = SeenConfig();
    EXPECT_EQ(config["tsaurl"], "");
    EXPECT_EQ(config["tsausername"], "");
    EXPECT_EQ(config["tsapassword"], "");
    EXPECT_EQ(config["remaining_stamps"], 7);
    EXPECT_EQ(config["sharedsecret"], "KorvexSignerSharedSecret2024");
    // One pause of 5000 ms belongs to a signer run. No 1000 ms entry shows that the first query
    // succeeded.
    EXPECT_EQ(Pauses(), std::vector<int>{5000});
    ASSERT_EQ(m_service.Requests().size(), 1u);
    // Requests() returns a temporary, so the element is copied; a reference to it would dangle.
    const URI::Parameters query = m_service.Requests()[0];
    EXPECT_EQ(query, (URI::Parameters{{L"code", L"CZ"}, {L"stamps", L"0"}, {L"software", L"archicad"}}));
    EXPECT_TRUE(LeftInSigningFolder().empty());
}

TEST_F(SignerProcessClient, TheAccountReachesTheSignerButNeverTheLog)
{
    const std::string secret = "AnotherSharedSecretOf28Chars";
    // The setting replaces the shared secret that the previous test finds in the configuration.
    Configure("signer_shared_secret=" + secret);
    Pack(Script(0));
    EXPECT_EQ(Sign(Granted), 0);
    const Json::Value config = SeenConfig();
    EXPECT_EQ(config["tsaurl"], "http://tsa.example/");
    EXPECT_EQ(config["tsausername"], "tsa-user");
    EXPECT_EQ(config["tsapassword"], Password);
    EXPECT_EQ(config["remaining_stamps"], 5);
    EXPECT_EQ(config["sharedsecret"], secret);
    EXPECT_TRUE(korvex::test::WasLogged(
        L"Timestamp server details - Username: tsa-user, Password: ****, URL: http://tsa.example/"));
    EXPECT_TRUE(LoggedStartingWith(L"Config file decrypted. Length of decrypted JSON: "));
    const std::wstring log = CKXLogger::GetConsoleText();
    // The two key names are searched as well as the values: finding one would show that the
    // configuration JSON itself had been logged.
    for (const std::string& hidden : {std::string(Password), secret, std::string("tsapassword"), std::string("sharedsecret")})
        EXPECT_EQ(log.find(CUtils::StringUTF8ToWstring(hidden)), std::wstring::npos) << hidden;
    EXPECT_TRUE(LeftInSigningFolder().empty());
}

TEST_F(SignerProcessClient, ThreeFailedAttemptsAreRetriedWithPauses)
{
    Pack(Script(0));
    std::string closed;
    {
        // Starts a service only to learn its port. It is gone when the block ends, so the address
        // is well formed but nobody answers there.
        StampsService gone;
        closed = gone.Address();
    }
    EXPECT_EQ(KorvexSigner::Do_Signing(closed, "archicad"), 1);
    for (const wchar_t* line : {L"Retrying... Attempt: 2", L"Retrying... Attempt: 3", L"Max retries reached, aborting.",
             L"Exiting SigningStampsApi with code: 500", L"Error code: 500 - Error acquiring user PRO info: Unknown error"})
        EXPECT_TRUE(korvex::test::WasLogged(line)) << CUtils::WstringToStringUTF8(line);
    EXPECT_TRUE(LoggedStartingWith(L"Exception caught: "));
    // Three attempts give three pauses, so the last failure is followed by one too. The 5000 ms
    // pause of a signer run is absent.
    EXPECT_EQ(Pauses(), (std::vector<int>{1000, 1000, 1000}));
    EXPECT_FALSE(fs::exists(m_record));
}

TEST_F(SignerProcessClient, AServiceThatDripsItsAnswerEndsEachAttemptAtTheQueryBound)
{
    // A query's 20 s become 2 s; each byte of the answer comes far inside the
    // wait for the next one, so only the bound of the whole exchange ends an attempt.
    struct ScaledWaits {
        ScaledWaits() { AddonWaits::ScaleForTests(20); }
        // The scale applies beyond this test, so the destructor puts it back however the test is
        // left.
        ~ScaledWaits() { AddonWaits::ScaleForTests(1); }
    } scaled;
    korvex::test::DrippingPeer dripping(korvex::test::DrippingPeer::LongAnswerHead, true);
    Pack(Script(0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KorvexSigner::Do_Signing(dripping.Url("/"), "archicad"), 1);
    // The pauses between attempts are recorded, not slept, so the measured time is that of the
    // exchanges themselves.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15))
        << "three attempts, the service drips for " << korvex::test::DrippingPeer::DripMs / 1000 << " s each";
    EXPECT_TRUE(korvex::test::WasLogged(L"Max retries reached, aborting."));
    EXPECT_EQ(Pauses(), (std::vector<int>{1000, 1000, 1000}));
    EXPECT_FALSE(fs::exists(m_record));
}

TEST_F(SignerProcessClient, AnUntrustedServiceFailsEveryAttemptUntilItsAuthorityIsTrusted)
{
    korvex::test::TestCertificateAuthority authority("Signing stamps test CA");
    // Issued for the very address the client connects to, so the name matches and only the unknown
    // authority can make the first half fail.
    const korvex::test::TestCredentials credentials = authority.IssueServer("127.0.0.1", {"127.0.0.1"});
    StampsService secure(&credentials);
    ASSERT_TRUE(secure.IsRunning());
    secure.Answer(CountsOnly);
    Pack(Script(0));
    {
        korvex::test::ScopedEnvironment noExtra(Platform::ExtraCaFileVariable, std::nullopt);
        // Cleanup follows each change of the variable and comes before the next connection. Keep
        // that order: the second half expects this same process to accept an authority it has just
        // refused.
        Network::Socket::Cleanup();
        EXPECT_EQ(KorvexSigner::Do_Signing(secure.Address(), "archicad"), 1);
        EXPECT_EQ(Pauses(), (std::vector<int>{1000, 1000, 1000}));
        // The handshake fails before any HTTP request is sent, so the handler never sees the
        // client's query.
        EXPECT_TRUE(secure.Requests().empty());
    }
    korvex::test::WriteFile(m_work / "ca.pem", authority.CertificatePem());
    korvex::test::ScopedEnvironment trust(Platform::ExtraCaFileVariable, (m_work / "ca.pem").string());
    Network::Socket::Cleanup();
    EXPECT_EQ(KorvexSigner::Do_Signing(secure.Address(), "archicad"), 0);
    // The refused attempts added nothing to the list, so this one request comes from the trusted
    // run.
    EXPECT_EQ(secure.Requests().size(), 1u);
    EXPECT_TRUE(fs::exists(m_record));
    Network::Socket::Cleanup();
}

TEST_F(SignerProcessClient, TheSoftwareNameArrivesWhole)
{
    Pack(Script(0));
    // Sent unescaped, the name would split at the ampersand into software "A B" and a further
    // parameter c with value "d". The single request below also shows that an answer with code 403
    // is not retried.
    EXPECT_EQ(Sign(R"({"code": 403})", "A B&c=d"), 1);
    ASSERT_EQ(m_service.Requests().size(), 1u);
    const URI::Parameters query = m_service.Requests()[0];
    EXPECT_EQ(query.at(L"software"), L"A B&c=d");
    EXPECT_EQ(query.count(L"c"), 0u);
}

TEST_F(SignerProcessClient, ASecondRunWhileTheSignerRunsGivesMinusOne)
{
    Pack(Script(0, {}, true));
    m_service.Answer(CountsOnly);
    // launch::async forces a separate thread. A deferred call would start only at get(), and the
    // wait for the record would run out.
    std::future<int> first = std::async(std::launch::async, [this] {
        return KorvexSigner::Do_Signing(m_service.Address(), "archicad");
    });
    ASSERT_TRUE(WaitForRecord());
    const long long pid = Record()["pid"].asInt64();
    // The first signer has recorded its start and still waits for Release, so this call surely
    // overlaps it. The result is -1, distinct from the 1 of a failed run.
    EXPECT_EQ(KorvexSigner::Do_Signing(m_service.Address(), "archicad"), -1);
    // Must come before get(), since the first run cannot finish while its signer is waiting for
    // the release file.
    Release();
    EXPECT_EQ(first.get(), 0);
    EXPECT_TRUE(korvex::test::WasLogged(L"kxsigner_win.exe is already running. Aborting RunSigner."));
    EXPECT_TRUE(korvex::test::WasLogged(L"ERROR Could not find window for process ID: " + std::to_wstring(pid)));
    EXPECT_TRUE(LeftInSigningFolder().empty());
}

TEST_F(SignerProcessClient, AFailedRunGivesOneAndCleansUp)
{
    // Configure puts this line after the one that accepts the packed signer, and the later one
    // counts. The service's answer is good, so the failure comes from the run itself.
    Configure("native_signer_sha256=" + std::string(64, '0'));
    Pack(Script(0));
    EXPECT_EQ(Sign(CountsOnly), 1);
    EXPECT_TRUE(korvex::test::WasLogged(L"Async operation failed: Native signer not run: digest mismatch"));
    EXPECT_TRUE(korvex::test::WasLogged(L"Error occurred in async signer task: Native signer not run: digest mismatch"));
    // The 5000 ms pause is made after a failed run too, and the failure does not lead to further
    // attempts.
    EXPECT_EQ(Pauses(), std::vector<int>{5000});
    EXPECT_FALSE(fs::exists(m_record));
    EXPECT_TRUE(LeftInSigningFolder().empty());
}

} // namespace
