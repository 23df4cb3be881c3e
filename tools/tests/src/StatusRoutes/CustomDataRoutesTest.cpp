// "project_data" and "addon_data" of the tools add-on: files beside the saved
// project (never the project itself, never through a planted link), the project's
// user data that the base add-on keeps, and the add-on's preferences.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "Api/ErrorCodes.h"
#include "Library/utils.h"
#include "Runtime/ApplicationState.h"
#include "src/Handlers/ElementRouteFixture.h"
#include "StatusRoutes/AddonCustomDataHandler.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// A text of its own, so a test can tell whether the project file was overwritten.
constexpr const char* kProject = "PROJECT FILE";

// The status line with the reason's percent-encoded colons decoded.
std::string StatusLine(const HttpResponse& response)
{
    std::string line = response.head.substr(0, response.head.find("\r\n"));
    // The search resumes at the replaced spot. This ends because the colon put there cannot match
    // again. Other escapes stay as they are.
    for (std::size_t at = line.find("%3A"); at != std::string::npos; at = line.find("%3A", at))
        line.replace(at, 3, ":");
    return line;
}

class CustomDataRoutes : public ElementRouteTest {
protected:
    void TearDown() override
    {
        // Application state outlives a single test, so it is reset before the base fixture is
        // taken down.
        HostRuntime::ResetApplication();
        ElementRouteTest::TearDown();
    }
    // Saves the open project at the path below the test's folder.
    fs::path SaveProjectAs(const std::string& relative)
    {
        const fs::path file = m_root / relative;
        fs::create_directories(file.parent_path());
        WriteFile(file, kProject);
        // From here on the host reports the project as saved at this path. The routes derive the
        // name of the file beside it from that location.
        Project().SetFileLocation(file.string());
        return file;
    }
    HttpResponse File(const std::string& method, const std::string& module, const std::string& body = "")
    {
        // The module goes into the query as it is, so callers may only pass characters that need
        // no escaping there.
        return Request(method, "project_data?type=file&module=" + module, body);
    }

    TempDir m_root{"korvex-project-data"};
};

TEST_F(CustomDataRoutes, TheModuleTakesThePlaceOfTheProjectFilesExtension)
{
    const fs::path project = SaveProjectAs("Projects/House.pln");
    struct Case {
        const char* module;
        int status;
        const char* file; // beside the project; null: nothing written
    };
    // For House.pln the module "pln" would name the project itself. Case is ignored in this check,
    // because on a file system that does the same House.PLN is the same file.
    const Case cases[] = {
        {"json", 200, "House.json"},
        {"txt", 200, "House.txt"},
        {"pln", 400, nullptr},
        {"PLN", 400, nullptr},
        {"Pln", 400, nullptr},
    };
    for (const Case& c : cases) {
        const std::string body = std::string("data for ") + c.module;
        const HttpResponse written = File("POST", c.module, body);
        EXPECT_EQ(written.status, c.status) << c.module;
        // A null file stands for a refused module: the reason is checked and the reading part is
        // skipped.
        if (c.file == nullptr) {
            EXPECT_EQ(StatusLine(written), "HTTP/1.1 400 Illegal module name") << c.module;
            continue;
        }
        EXPECT_EQ(ReadFile(project.parent_path() / c.file), body) << c.module;
        const HttpResponse read = File("GET", c.module);
        EXPECT_EQ(read.status, 200) << c.module;
        EXPECT_EQ(read.body, body) << c.module;
    }
    EXPECT_EQ(ReadFile(project), kProject) << "the project itself is never written";
    // Reading is refused as well, so the project's content cannot be fetched by this route.
    EXPECT_EQ(File("GET", "pln").status, 400);
}

TEST_F(CustomDataRoutes, TheExtensionIsCutWithinTheFileNameOnly)
{
    // The file name has no extension but the folder has a dot. Cutting at the last dot of the
    // whole path would write my.json one folder up.
    const fs::path project = SaveProjectAs("my.folder/House");
    EXPECT_EQ(File("POST", "json", "{}").status, 200);
    EXPECT_EQ(ReadFile(m_root / "my.folder" / "House.json"), "{}");
    EXPECT_FALSE(fs::exists(m_root / "my.json"));
    EXPECT_EQ(ReadFile(project), kProject);
}

TEST_F(CustomDataRoutes, ALinkPlantedAtTheTargetIsReplacedNotFollowed)
{
    const fs::path project = SaveProjectAs("House.pln");
    WriteFile(m_root / "elsewhere.txt", "TARGET");
    // Opening the target for writing would go through the link and overwrite elsewhere.txt. The
    // route has to put a new file in the link's place, so afterwards House.txt is a regular file
    // and the other one is unchanged.
    fs::create_symlink(m_root / "elsewhere.txt", m_root / "House.txt");
    EXPECT_EQ(File("POST", "txt", "new").status, 200);
    EXPECT_FALSE(fs::is_symlink(m_root / "House.txt"));
    EXPECT_EQ(ReadFile(m_root / "House.txt"), "new");
    EXPECT_EQ(ReadFile(m_root / "elsewhere.txt"), "TARGET");
}

TEST_F(CustomDataRoutes, NothingIsWrittenIntoAFolderThatLibrariesAreRunFrom)
{
    // A project in the add-ons' folder or the plug-in folder, however named: a
    // file written beside it would be loaded as an add-on or checked as a plug-in.
    const fs::path module = CUtils::WstringToStringUTF8(CUtils::GetModuleDirPath());
    // The variable must be set when the test runs, since a path cannot be built from a null
    // pointer.
    const fs::path plugins = fs::path(std::getenv("KORVEX_PROGRAMDATA")) / "Korvex" / "Plugin";
    fs::create_directories(plugins);
    fs::create_directory_symlink(module, m_root / "linked-module");
    // Four spellings of the module folder (plain, through a link, with "." and with "..") and the
    // plug-in folder. Comparing path texts would miss some of them, so the folder has to be
    // resolved first.
    const fs::path named[] = {
        module, m_root / "linked-module", module / ".", module / ".." / module.filename(), plugins};
    for (const fs::path& folder : named) {
        // Only the location is set and no project file is written, which is enough for the route
        // to work out its target.
        Project().SetFileLocation((folder / "House.pln").string());
        EXPECT_EQ(StatusLine(File("POST", "Plugin_A.so", "library")), "HTTP/1.1 500 Failed to write file") << folder;
        EXPECT_FALSE(fs::exists(folder / "House.Plugin_A.so")) << folder;
        // Does nothing if the file is absent. If the check above failed, this keeps the file from
        // staying in a folder where it would be loaded.
        fs::remove(folder / "House.Plugin_A.so");
    }
    // The counterpart: the same module name is accepted elsewhere, so it is the folder and not the
    // name that is refused.
    SaveProjectAs("sample/House.pln");
    EXPECT_EQ(File("POST", "Plugin_A.so", "library").status, 200) << "a folder of its own takes the file";
}

TEST_F(CustomDataRoutes, WithoutASavedProjectThereIsNoFile)
{
    // The project is open but has no location yet. This is reported differently from having no
    // project at all, which is checked after CloseProject.
    EXPECT_EQ(StatusLine(File("POST", "txt", "x")), "HTTP/1.1 500 Project not opened: 0") << "never saved";
    Host().CloseProject();
    EXPECT_EQ(StatusLine(File("POST", "txt", "x")), "HTTP/1.1 500 No project opened");
    EXPECT_EQ(StatusLine(File("GET", "txt")), "HTTP/1.1 500 No project opened");
}

TEST_F(CustomDataRoutes, ProjectUserDataThroughTheBaseAddon)
{
    struct Case {
        const char* why;
        const char* method;
        const char* query;
        std::string body;
        const char* statusLine;
        const char* contentType; // null: not checked
        const char* answer;      // null: not checked
    };
    // The order matters: "T" is stored by one row and read by the next. "M" must still be empty
    // when the first two rows read it.
    const Case cases[] = {
        {"a module never stored reads as an empty document", "GET", "module=M&format=json", "",
            "HTTP/1.1 200 OK", "application/json; charset=utf-8", nullptr},
        {"without a format as an empty text", "GET", "module=M", "", "HTTP/1.1 200 OK",
            "application/xml; charset=utf-8", ""},
        {"a body that is no JSON", "POST", "module=M&format=json", "{not json",
            "HTTP/1.1 500 Failed to store project user data: -6489", nullptr, nullptr},
        {"a text is stored as it is", "POST", "module=T", "<stored/>", "HTTP/1.1 200 OK", nullptr, ""},
        {"and read back", "GET", "module=T", "", "HTTP/1.1 200 OK", "application/xml; charset=utf-8", "<stored/>"},
        {"another type is the base's", "GET", "module=T", "", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // "File" with a capital is not the "file" type served here, so the request is passed on to
        // the base, which answers 400. The row is picked out by its description, so the two texts
        // must stay the same.
        const std::string type = std::string(c.why) == "another type is the base's" ? "File" : "user_data";
        const HttpResponse response =
            Request(c.method, "project_data?type=" + type + "&" + c.query, c.body);
        // A null status line means that only the status 400 is checked.
        if (c.statusLine != nullptr)
            EXPECT_EQ(StatusLine(response), c.statusLine) << c.why;
        else
            EXPECT_EQ(response.status, 400) << c.why;
        if (c.contentType != nullptr) {
            EXPECT_EQ(response.Header("Content-Type"), c.contentType) << c.why;
        }
        if (c.answer != nullptr) {
            EXPECT_EQ(response.body, c.answer) << c.why;
        }
    }
    // The document's JSON form goes back and forth unchanged.
    const HttpResponse empty = Request("GET", "project_data?type=user_data&module=J&format=json");
    const HttpResponse stored = Request("POST", "project_data?type=user_data&module=J&format=json", empty.body);
    EXPECT_EQ(stored.status, 200) << stored.head;
    const HttpResponse read = Request("GET", "project_data?type=user_data&module=J&format=json");
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.body, empty.body);
}

TEST_F(CustomDataRoutes, AddonDataNeedsReadablePreferences)
{
    Project().Environment().failingCalls.insert("ACAPI_GetPreferences");
    const HttpResponse refused = Request("GET", "addon_data?type=user_data&module=M");
    EXPECT_EQ(StatusLine(refused), "HTTP/1.1 500 Failed to get addon preferences: " + std::to_string(APIERR_GENERAL));
    // With the failure lifted the same request gets past the preferences and reaches the base, so
    // the 500 above came from the preferences alone.
    Project().Environment().failingCalls.clear();
    const HttpResponse passed = Request("GET", "addon_data?type=user_data&module=M");
    EXPECT_EQ(passed.status, 400) << "the base serves only files: " << passed.head;
}

TEST(ProjectSiblingPaths, TheExtensionIsCutWithinTheFileName)
{
    std::wstring path;
    // Refused because the module equals the project's own extension apart from case.
    EXPECT_FALSE(ProjectSiblingPath(L"/p/House.pln", L"PlN", path));
    EXPECT_TRUE(ProjectSiblingPath(L"/p.q/House", L"json", path));
    EXPECT_EQ(path, L"/p.q/House.json");
    // Backslashes count as separators too, so the dot in the folder "p.q" is left alone and only
    // ".pln" is replaced.
    EXPECT_TRUE(ProjectSiblingPath(L"C:\\p.q\\House.pln", L"json", path));
    EXPECT_EQ(path, L"C:\\p.q\\House.json");
}

} // namespace
} // namespace korvex::test
