// The data-store routes through a loopback client: files of the add-on written
// and streamed back, the names refused, and a handler whose construction fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "Addon/CustomDataHandler.h"
#include "Config/Config.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "support/AddonRouteFixture.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

// The fixture runs a started add-on and a server over the real file store of the user data folder,
// so each test begins and ends by removing the add-on's folder. The tests rely on that: two of
// them assert that the folder does not exist before anything has been stored.
class CustomDataRoutesTest : public ::testing::Test, public AddonRouteFixture {
protected:
    CustomDataRoutesTest()
    {
        StartAddon();
        // Files left by an earlier run are removed before the server starts, so no request can
        // meet them.
        std::filesystem::remove_all(Folder());
        StartServer();
    }

    ~CustomDataRoutesTest() override { std::filesystem::remove_all(Folder()); }

    // The add-on's folder of the file store.
    static std::filesystem::path Folder()
    {
        // The last part is the same text as the identifier given to the handler in
        // ABadIdentifierFailsAndLeavesNoRoute; change one and the other has to follow.
        return std::filesystem::path(CUtils::WstringToStringUTF8(Config::GetUserDataDir())) / "Korvex Tools";
    }
};

TEST_F(CustomDataRoutesTest, AModuleIsWrittenAndStreamedBackByteForByte)
{
    // This is 1,048,576 bytes from a generator with a fixed seed, so a failure repeats with the
    // same data. Random bytes include NULs and line breaks, which would expose any step that
    // treats the content as text.
    std::string data(1 << 20, '\0');
    std::mt19937 random(7);
    for (char& byte : data)
        byte = static_cast<char>(random());
    // With the folder absent here, the POST that follows also has to create it.
    ASSERT_FALSE(std::filesystem::exists(Folder()));
    EXPECT_EQ(Request("POST", "addon_data?type=file&module=layout.bin", data).status, 200);
    EXPECT_EQ(std::filesystem::file_size(Folder() / "layout.bin"), data.size());

    // PUT and DELETE answer with the stored file just as GET does. The order adds a check: had PUT
    // changed or removed the file, the DELETE after it would return a different body.
    for (const char* method : {"GET", "PUT", "DELETE"}) {
        const HttpResponse response = Request(method, "addon_data?type=file&module=layout.bin");
        EXPECT_EQ(response.status, 200) << method;
        EXPECT_TRUE(response.chunked) << method;
        EXPECT_EQ(response.Header("Content-Type"), "application/octet-stream");
        // The comparison is wrapped in EXPECT_TRUE so that a mismatch does not print two bodies of
        // a megabyte each, as EXPECT_EQ would.
        EXPECT_TRUE(response.body == data) << method;
        for (size_t size : response.chunkSizes)
            EXPECT_LE(size, CustomDataHandler::BlockSize);
    }
}

TEST_F(CustomDataRoutesTest, EmptyAndNeverWrittenModulesReadEmpty)
{
    EXPECT_EQ(Request("POST", "addon_data?type=file&module=empty", "").status, 200);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "empty"));
    EXPECT_EQ(std::filesystem::file_size(Folder() / "empty"), 0u);
    // A module stored with no bytes and one that was never stored give the same answer, status 200
    // with an empty body, so a client cannot tell them apart from the response.
    for (const char* module : {"empty", "never"}) {
        const HttpResponse response = Request("GET", std::string("addon_data?type=file&module=") + module);
        EXPECT_EQ(response.status, 200) << module;
        EXPECT_EQ(response.body, "") << module;
        EXPECT_EQ(response.Header("Content-Type"), "application/octet-stream");
    }
}

TEST_F(CustomDataRoutesTest, RefusesWhatItCannotStore)
{
    struct Case {
        const char* target;
        int status;
        const char* reason;
    };
    // The names are percent-encoded in the target, so the rule must hold for the decoded text: %5C
    // is a backslash, %20 a space, %0A a line feed, %1B an escape and %7F a delete. The two
    // project_data rows also fix an order: with type=file, a bad name is reported as a bad name,
    // and only a good one gets as far as the complaint about the type.
    const Case cases[] = {
        {"addon_data?type=file&module=.x", 400, "Illegal module name"},
        {"addon_data?type=file&module=a/b", 400, "Illegal module name"},
        {"addon_data?type=file&module=a%5Cb", 400, "Illegal module name"},
        {"addon_data?type=file&module=..", 400, "Illegal module name"},
        {"addon_data?type=file&module=%20a", 400, "Illegal module name"},
        {"addon_data?type=file&module=a%0A", 400, "Illegal module name"},
        {"addon_data?type=file", 400, "Illegal module name"},
        // A NUL would cut the name the file system sees (x%00y would reach x).
        {"addon_data?type=file&module=x%00y", 400, "Illegal module name"},
        {"addon_data?type=file&module=x%0Ay", 400, "Illegal module name"},
        {"addon_data?type=file&module=x%1By", 400, "Illegal module name"},
        {"addon_data?type=file&module=x%7Fy", 400, "Illegal module name"},
        {"project_data?type=file&module=x%00y", 400, "Illegal module name"},
        {"addon_data?type=text&module=a", 400, "Desired addon data type is not supported"},
        {"addon_data?module=a", 400, "Desired addon data type is not supported"},
        {"project_data?type=file&module=a", 400, "Desired project data type is not supported"},
    };
    // Longer than a file name may be (with room for the file written beside it):
    // refused, not a failed write.
    const std::string tooLong = "addon_data?type=file&module=" + std::string(224, 'a');
    // Both directions are tried, since a name refused only on writing could still be used to read
    // outside the folder.
    for (const auto& [target, status, reason] : cases) {
        for (const char* method : {"GET", "POST"}) {
            const HttpResponse response = Request(method, target, "data");
            EXPECT_EQ(response.status, status) << method << " " << target;
            EXPECT_EQ(Reason(response), reason) << method << " " << target;
        }
    }
    for (const char* method : {"GET", "POST"}) {
        const HttpResponse response = Request(method, tooLong, "data");
        EXPECT_EQ(response.status, 400) << method;
        EXPECT_EQ(Reason(response), "Illegal module name") << method;
    }
    // None of the refused POSTs may have created the folder. The check has to stand before the
    // last request, which does create it. That request uses 223 characters against the 224 refused
    // above, which pins the limit exactly.
    EXPECT_FALSE(std::filesystem::exists(Folder()));
    // The longest name is stored.
    EXPECT_EQ(Request("POST", "addon_data?type=file&module=" + std::string(223, 'a'), "data").status, 200);
}

TEST_F(CustomDataRoutesTest, UnreadableOrUnwritableFilesAnswer500)
{
    // A folder under the module's name can be neither read nor replaced.
    std::filesystem::create_directories(Folder() / "stuck");
    // The name itself is legal, so the request passes the name check and fails only at the file
    // system; hence 500 here where a bad name gets 400.
    HttpResponse response = Request("GET", "addon_data?type=file&module=stuck");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(Reason(response), "Desired file is not accessible");
    response = Request("POST", "addon_data?type=file&module=stuck", "x");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(Reason(response), "Failed to write desired file data");
}

// The add-on starts without its own data handler, so the addon_data route exists only while the
// test has built a handler itself.
class CustomDataConstructionTest : public ::testing::Test, public AddonRouteFixture {
protected:
    CustomDataConstructionTest()
    {
        addon.LeaveOutCustomDataHandler();
        StartAddon();
        StartServer();
    }
};

TEST_F(CustomDataConstructionTest, ABadIdentifierFailsAndLeavesNoRoute)
{
    // The identifiers are empty, start with a dot, hold a slash, hold a colon or end in a space.
    // After each throw the route must still answer 404: a constructor that throws leaves no
    // object, so a route registered before the throw would point at a handler that does not exist.
    for (const char* identifier : {"", ".hidden", "a/b", "a:b", "name "}) {
        EXPECT_THROW(CustomDataHandler(&addon, identifier), KXError) << identifier;
        EXPECT_EQ(Request("GET", "addon_data?type=file&module=a").status, 404) << identifier;
    }
    // This is the counter-check. With a good identifier the same request answers 200, so the 404s
    // above came from the absent route and not from the request or the server.
    CustomDataHandler handler(&addon, "Korvex Tools");
    EXPECT_EQ(Request("GET", "addon_data?type=file&module=a").status, 200);
}

} // namespace
} // namespace korvex::test
