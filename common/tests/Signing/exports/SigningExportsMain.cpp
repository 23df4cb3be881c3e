// The signing exports called as a host that binds the shared library calls them:
// this program links libKorvex_Common.so, not the library's objects, and sees
// only what the library exports.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Config/Config_Default.h"
#include "Config/KXLogger.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Network/MHTTPRequestHandler.h"
#include "Config/Config.h"
#include "Signing/CertificateManager.h"
#include "Signing/KorvexSigner.h"
#include "support/SignerArchive.h"
#include "support/TestCertificates.h"
#include "Library/utils.h"

namespace fs = std::filesystem;

namespace {

// Runs the exported signing entries from the call down to a started signer and checks what that
// signer was given. main creates a temporary data folder and names it in KORVEX_PROGRAMDATA before
// any test runs; the fixture then writes the configuration there and points the module path into
// it. PackSigner puts a scripted signer beside that path, whose record file the tests read back.
// StampsService answers the request for time stamps over a local port. The certificate test needs
// no signer and works on a store folder under the user's data.
class StampsService : public MHTTPRequestHandler {
public:
    void HandleRequest(HTTPRequest& request) override
    {
        // The 7 is the value to look for later, among the signer's arguments. The body's code of
        // 400 does not stop the run, which is expected to go on to the signer.
        request.RespondHttp(R"({"code": 400, "available_stamps": 7, "limit_reset_date": "2025-02-01", "limit": {"month": 20}})",
            200, "application/json");
    }
};

// Returns at once, so a test does not sit through the pauses of a signer run.
void NoPause(int)
{
}

// An existing folder is no error, so every SetUp can ask for the same one.
fs::path MakeFolder(const fs::path& parent, const std::string& name)
{
    fs::create_directories(parent / name);
    return parent / name;
}

// The parse result is not looked at: a missing or empty file leaves a null value, and the caller's
// check that "arguments" is an array reports it.
Json::Value ReadJson(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    Json::Value value;
    Json::Reader().parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), value);
    return value;
}

class SignerProcessExports : public testing::Test {
protected:
    void SetUp() override
    {
        m_module = MakeFolder(DataRoot(), "module");
        const fs::path config = DataRoot() / "config.ini";
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // Initialize gets its path.
        std::ofstream(config, std::ios::binary) << "[KorvexTools]\r\n" << korvex::test::SignerSettingLines() << "\r\n";
        Config_Default::Initialize(CUtils::StringUTF8ToWstring(config.string()));
        CKXLogger::ReinitializeForTests();
        // Only the folder part matters to the fixture: PackSigner writes its archive into
        // m_module, the folder of this path.
        CUtils::SetModuleFilePath(CUtils::StringUTF8ToWstring((m_module / "libKorvex_Common.so").string()));
        KorvexSigner::SetPauseForTests(NoPause);
    }

    // The pause and the module path belong to the whole process, so they are put back for tests
    // that do not use this fixture.
    void TearDown() override
    {
        KorvexSigner::SetPauseForTests(nullptr);
        CUtils::SetModuleFilePath(L"");
    }

    // Packs a stand-in that records what it was given and ends with `exitCode`.
    fs::path PackSigner(int exitCode)
    {
        // The exit code in the name keeps the records apart, as all tests of the program share one
        // data folder.
        const fs::path record = DataRoot() / ("record-" + std::to_string(exitCode) + ".json");
        Json::Value script(Json::objectValue);
        script["record"] = record.string();
        script["exit"] = exitCode;
        korvex::test::WriteSignerArchive(m_module, script.toStyledString());
        return record;
    }

    static fs::path DataRoot() { return getenv("KORVEX_PROGRAMDATA"); }

    fs::path m_module;
};

TEST_F(SignerProcessExports, DoSigningAsksTheServiceRunsTheSignerAndPassesItsExitCodeOn)
{
    const fs::path record = PackSigner(3);
    // Declared before the server, so it is destroyed after the server that holds a handler
    // reference to it.
    StampsService service;
    HTTPServer server("Stamps");
    server.RegisterRequestHandler(service, L"tools/use-signing-stamps");
    // Spreads parallel runs over ports 30000 to 54999: process 61234 starts at 30000 + 11234 =
    // 41234. The address below uses the port the server reports.
    server.StartServer(true, 30000 + getpid() % 25000, 200);
    ASSERT_FALSE(server.GetPorts().empty());

    const std::string address = "http://127.0.0.1:" + std::to_string(server.GetPorts().front()) + "/";
    // 3 can hardly be mistaken for a plain success or failure, so it shows that the signer's own
    // exit code came through.
    EXPECT_EQ(KorvexSigner::Do_Signing(address, "archicad"), 3);
    const Json::Value seen = ReadJson(record);
    ASSERT_TRUE(seen["arguments"].isArray());
    // Fixes the position as well as the value: the option is argument 6 and its number argument 7,
    // counted from 0.
    EXPECT_EQ(seen["arguments"][6].asString(), "--remainingTimeStamps");
    EXPECT_EQ(seen["arguments"][7].asString(), "7");
    EXPECT_FALSE(seen.isMember("configError"));
}

TEST_F(SignerProcessExports, RunSignerRunsOnAnObjectMadeWithEitherConstructor)
{
    const fs::path record = PackSigner(0);
    KorvexSigner plain;
    KorvexSigner named("ignored");
    EXPECT_EQ(plain.RunSigner("", "", "", 1, 2, L"2025-02-01", L"cs-CZ"), 0);
    EXPECT_EQ(named.RunSigner("", "", "", 1, 2, L"2025-02-01", L"cs-CZ"), 0);
    EXPECT_TRUE(fs::exists(record));
}

TEST(CertificateManagerExports, CreateListsTheUsersStoreAndTheCallerDeletesTheManager)
{
    const fs::path store = fs::path(CUtils::WstringToStringUTF8(Config::GetUserDataDir())) / "Certificates" / "MY";
    fs::create_directories(store);
    korvex::test::TestCertificateAuthority authority("Exports Test CA");
    korvex::test::CertificateProfile profile;
    profile.subject = {{"CN", "Exported"}};
    const korvex::test::TestCredentials credentials = authority.Issue(profile);
    // Certificate and key go into one file, written and closed before the manager lists the
    // folder.
    std::ofstream(store / "a.pem", std::ios::binary) << credentials.certificatePem << credentials.keyPem;

    CertificateManager* manager = CertificateManager::Create();
    const std::vector<CertificateInfo> listed = manager->GetCertificates();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].displayName, L"Exported");
    // A SHA-1 thumbprint has 20 bytes, which makes 40 hex digits.
    EXPECT_EQ(listed[0].thumbprint.size(), 40u);
    EXPECT_EQ(manager->GetCertificateNameByThumbprint(listed[0].thumbprint), L"Exported");
    delete manager;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // mkdtemp replaces the six X in place, so it needs a writable string; afterwards pattern holds
    // the real path.
    std::string pattern = (fs::temp_directory_path() / "korvex-exports-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 2;
    // Must come before the tests run, because they read the variable for their folders.
    setenv("KORVEX_PROGRAMDATA", pattern.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    // With an error code, a failed clean-up does not throw and the test result is still returned.
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return result;
}
