// "temp/(path*)" over the loopback address, on a base folder of the test's own:
// listing, ranges, information and deletion inside it, and a table of hostile
// requests, each refused while a secret beside the base folder stays where it is,
// unchanged and unread.
#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <sstream>

#include <json/reader.h>
#include <json/writer.h>

#include "Runtime/ApplicationState.h"
#include "src/Handlers/ElementRouteFixture.h"
#include "StatusRoutes/TempHandler.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// Sends listing, reading, information and delete requests to the temp route and checks both the
// answers and what is left on disk. SetUp builds the base folder "Temp" and, beside it in the same
// test directory, files holding this secret; it then names "Temp" as the host's special folder
// before the base fixture is set up. Refusals are checked for their status and message, for a body
// free of the secret, and for secret files that still hold their text.
constexpr const char* kSecret = "SECRET beside the base folder";
// Twenty bytes, all different, so that a range shows exactly where it begins and ends; the size
// checks below expect this 20.
constexpr const char* kContent = "0123456789abcdefghij";

class TempRoutes : public ElementRouteTest {
protected:
    void SetUp() override
    {
        fs::create_directories(Base() / "sub");
        fs::create_directories(Base() / "empty");
        fs::create_directories(m_root / "outside");
        // The name begins with the base folder's own: a check that merely compared the start of
        // the path strings would take "Temp2/x" for something inside "Temp".
        fs::create_directories(m_root / "Temp2");
        WriteFile(Base() / "a.txt", kContent);
        WriteFile(Base() / "sub" / "b.txt", "b");
        WriteFile(m_root / "secret.txt", kSecret);
        WriteFile(m_root / "outside" / "inside.txt", kSecret);
        WriteFile(m_root / "Temp2" / "x", kSecret);
        // Must come before the base class's SetUp, so that whatever is created there already finds
        // the test's folder as the host's.
        HostRuntime::Application().specialFolderOverride = Base().string();
        ElementRouteTest::SetUp();
    }
    void TearDown() override
    {
        // The override is global state and would otherwise point later tests at this test's
        // folder.
        HostRuntime::ResetApplication();
        ElementRouteTest::TearDown();
    }
    fs::path Base() const { return m_root / "Temp"; }
    static Json::Value Parse(const HttpResponse& response) { return ParseJson(response.body); }
    // Every secret file is still there with its content.
    void ExpectSecretsKept(const std::string& why)
    {
        for (const fs::path& file : {m_root / "secret.txt", m_root / "outside" / "inside.txt", m_root / "Temp2" / "x"})
            EXPECT_EQ(ReadFile(file), kSecret) << why << ": " << file;
    }
    void ExpectRefused(const std::string& path)
    {
        // A GET serves for deletions too, because the action is chosen by the "type" parameter and
        // not by the HTTP method.
        const HttpResponse response = Request("GET", path);
        EXPECT_EQ(response.status, 500) << path;
        EXPECT_EQ(Parse(response)["message"], TempHandler::InvalidPath) << path << "\n" << response.body;
        EXPECT_THAT(response.body, testing::Not(testing::HasSubstr("SECRET"))) << path;
        ExpectSecretsKept(path);
    }

    TempDir m_root{"korvex-temp-route"};
};

TEST_F(TempRoutes, TheBaseFolderIsTheHostsSpecialFolder)
{
    EXPECT_EQ(CUtils::StringUTF8ToWstring(Base().string()), HostTemporaryFolder());
}

TEST_F(TempRoutes, AFolderIsListedAndAnEmptyOneIsNull)
{
    const Json::Value listing = Get("temp");
    ASSERT_TRUE(listing.isArray()) << listing;
    // Kept by name, so the checks don't depend on the order in which the folder is listed.
    std::map<std::string, Json::Value> byName;
    for (const Json::Value& entry : listing)
        byName[entry["name"].asString()] = entry;
    ASSERT_EQ(byName.size(), 3u) << listing;
    EXPECT_EQ(byName["a.txt"]["type"], "file");
    EXPECT_EQ(byName["a.txt"]["size"], 20);
    EXPECT_EQ(byName["sub"]["type"], "dir");
    EXPECT_TRUE(byName["sub"]["modified"].isInt64());
    EXPECT_TRUE(Get("temp/empty").isNull());
    EXPECT_EQ(Get("temp/sub")[0]["name"], "b.txt");
}

TEST_F(TempRoutes, GetReadsTheFileOrARangeOfIt)
{
    struct Case {
        const char* query;
        std::string body;
    };
    // An offset without a size reads to the end: 15 of 20 bytes leaves "fghij". An offset past the
    // end is no error but gives an empty body with status 200.
    const Case cases[] = {
        {"", kContent},
        {"&size=10", "0123456789"},
        {"&offset=5&size=10", "56789abcde"},
        {"&offset=15", "fghij"},
        {"&offset=100", ""},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Request("GET", std::string("temp/a.txt?type=get") + c.query);
        EXPECT_EQ(response.status, 200) << c.query;
        EXPECT_EQ(response.body, c.body) << c.query;
    }
}

TEST_F(TempRoutes, InformationOnAFileWhateverTheTypesLetterCase)
{
    // Without a type, a file answers its information, whereas a folder answers its listing.
    for (const char* path : {"temp/a.txt?type=info", "temp/a.txt?type=INFO", "temp/a.txt"}) {
        const Json::Value info = Get(path);
        EXPECT_EQ(info["name"], "a.txt") << path;
        EXPECT_EQ(info["type"], "file") << path;
        EXPECT_EQ(info["size"], 20) << path;
    }
    const HttpResponse list = Request("GET", "temp/a.txt?type=list");
    EXPECT_EQ(list.status, 500);
    EXPECT_EQ(Parse(list)["message"], "Unknown action type: list");
}

TEST_F(TempRoutes, DeletingAFileAFolderAndTheBaseFolderWhichStays)
{
    EXPECT_EQ(Get("temp/a.txt?type=delete")["result"], "ok");
    EXPECT_FALSE(fs::exists(Base() / "a.txt"));
    EXPECT_EQ(Get("temp/sub?type=delete")["result"], "ok");
    EXPECT_FALSE(fs::exists(Base() / "sub"));
    // Only the folder "empty" is left by now, so the new file gives the base folder both a file
    // and a folder to clear.
    WriteFile(Base() / "c.txt", "c");
    EXPECT_EQ(Get("temp?type=DELETE")["result"], "ok");
    EXPECT_TRUE(fs::is_directory(Base())) << "the base folder is emptied and kept";
    EXPECT_TRUE(fs::is_empty(Base()));
    ExpectSecretsKept("after deleting the base folder");
}

TEST_F(TempRoutes, HostileRequestsAreRefused)
{
    // Two links lead out of the base folder, one to a file and one to a folder. The third points
    // to a folder inside it and must keep working.
    fs::create_symlink(m_root / "secret.txt", Base() / "leak");
    fs::create_directory_symlink(m_root / "outside", Base() / "out");
    fs::create_directory_symlink(Base() / "sub", Base() / "deep");
    // Joining an absolute path to a base with std::filesystem drops the base, so a full path in
    // the request must be refused and not simply appended.
    const std::string absolute = (m_root / "secret.txt").string();
    // Parent-folder segments, encoded or not, never reach the route: the server
    // refuses them (400) before routing.
    const char* const climbing[] = {
        "temp/..%2Fsecret.txt?type=get",
        "temp/../secret.txt?type=get",
        "temp/sub%2F..%2F..%2Fsecret.txt?type=info",
        "temp/..%2FTemp2%2Fx?type=get",
        "temp/..%2FTemp2?type=delete",
        "temp/..?type=delete",
    };
    for (const char* path : climbing) {
        const HttpResponse response = Request("GET", path);
        EXPECT_EQ(response.status, 400) << path;
        EXPECT_THAT(response.body, testing::Not(testing::HasSubstr("SECRET"))) << path;
        ExpectSecretsKept(path);
    }
    // What reaches the route and leads out is refused there.
    const std::string refused[] = {
        "temp/" + absolute + "?type=get",
        "temp/leak?type=get",
        "temp/leak?type=info",
        "temp/leak",
        "temp/leak?type=delete",
        "temp/out",
        "temp/out?type=info",
        "temp/out%2Finside.txt?type=get",
        "temp/out?type=delete",
        "temp/out%2Finside.txt?type=delete",
    };
    for (const std::string& path : refused)
        ExpectRefused(path);
    // The table also asks to delete both links. is_symlink looks at the link itself, so this shows
    // that the refusal left the links in place as well as their targets.
    EXPECT_TRUE(fs::is_symlink(Base() / "leak"));
    EXPECT_TRUE(fs::is_symlink(Base() / "out"));
    // A link that stays inside is followed.
    EXPECT_EQ(Get("temp/deep")[0]["name"], "b.txt");
}

TEST_F(TempRoutes, DeletingAFolderRemovesItsLinksNeverTheirTargets)
{
    fs::create_directories(Base() / "holder");
    fs::create_directory_symlink(m_root / "outside", Base() / "holder" / "folder");
    fs::create_symlink(m_root / "secret.txt", Base() / "holder" / "file");
    // Asked for by name, a link that leads out is refused; as the content of a folder being
    // deleted, it is removed as an entry without being followed.
    EXPECT_EQ(Get("temp/holder?type=delete")["result"], "ok");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Base() / "holder")));
    ExpectSecretsKept("after deleting a folder of links");
}

TEST_F(TempRoutes, WithoutABaseFolderEveryRequestIsRefused)
{
    // Set before the handler below is constructed, so that this handler finds no base folder.
    HostRuntime::Application().specialFolderUnknown = true;
    // Registered last, it is the route's handler while it lives.
    TempHandler handler(*m_addon);
    EXPECT_TRUE(handler.GetBaseFolder().empty());
    for (const char* path : {"temp", "temp?type=delete", "temp/a.txt?type=get"})
        ExpectRefused(path);
    // The delete request in the loop must not have touched the folder that was the base until
    // then.
    EXPECT_TRUE(fs::exists(Base() / "a.txt"));
}

} // namespace
} // namespace korvex::test
