// The search for the Java runtime over folder trees of stand-in runtimes that
// print a scripted version text: the order, the version check, the trust check
// and the cache.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Library/utils.h"
#include "Signing/JavaSignerHelper.h"
#include "Signing/SignerInterface.h"
#include "Signing/SigningTestSupport.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// Up to Java 8 the version starts with "1.", later with the major number itself. The three texts
// cover both schemes and both sides of the limit.
const char* const Java7 = "java version \"1.7.0_80\"\nJava(TM) SE Runtime Environment (build 1.7.0_80-b15)\n";
const char* const Java8 = "openjdk version \"1.8.0_292\"\nOpenJDK Runtime Environment (build 1.8.0_292-b10)\n";
const char* const Java17 = "openjdk version \"17.0.15\" 2025-04-15\nOpenJDK Runtime Environment (build 17.0.15+6)\n";

class JavaRuntimeSearch : public testing::Test {
protected:
    // The mask keeps group and others from getting write access to the folders the tests make;
    // with a looser mask of the caller the trust check would reject every planted tree. The
    // runtime found is remembered beyond the life of one helper, so each test starts by forgetting
    // it.
    JavaRuntimeSearch() : m_previousMask(umask(022)) { JavaSignerHelper::ForgetJavaForTests(); }

    ~JavaRuntimeSearch() override
    {
        // The remembered path lies in a temporary folder that is about to go, so it must not reach
        // a later test in the same process.
        JavaSignerHelper::ForgetJavaForTests();
        umask(m_previousMask);
    }

    // Searches only the given roots (and java_path when given).
    void Configure(const std::string& roots, const std::string& javaPath = "")
    {
        m_config.reset();
        // Without a path the java_path line is left out altogether, so the search starts with the
        // roots.
        m_config.emplace("consoleLog=2\r\njava_search_roots=" + roots
            + (javaPath.empty() ? "" : "\r\njava_path=" + javaPath));
    }

    // A stand-in runtime at the path (folders made as needed) printing the text.
    fs::path Plant(const fs::path& path, const std::string& versionText, int exitCode = 0) const
    {
        fs::create_directories(path.parent_path());
        // copy_file throws when the target exists, so a test that plants at the same path again
        // has to clear the tree first.
        fs::copy_file(fs::path(KORVEX_TEST_HELPER_DIR) / "FakeJava", path);
        fs::permissions(path, fs::perms(0755));
        // The script files lie beside the runtime and carry its name, so several runtimes in one
        // tree can answer differently.
        WriteFile(path.string() + ".version", versionText);
        if (exitCode != 0)
            WriteFile(path.string() + ".exit", std::to_string(exitCode));
        return path;
    }

    static int Runs(const fs::path& java)
    {
        // Counts the lines of the record beside the runtime, one for each start. Zero shows that
        // it was not even asked for its version.
        const std::string runs = ReadFile(java.string() + ".runs");
        return static_cast<int>(std::count(runs.begin(), runs.end(), '\n'));
    }

    std::string Find() { return CUtils::WstringToStringUTF8(m_helper.FindJava()); }

    static bool LoggedContaining(const std::wstring& text)
    {
        for (const std::wstring& line : LoggedLines()) {
            if (line.find(text) != std::wstring::npos)
                return true;
        }
        return false;
    }

    // Members are built in this order and destroyed in reverse. The mask comes first so that it
    // holds before the temporary folders are made, and each folder outlives the environment
    // variable or configuration that points to it.
    mode_t m_previousMask;
    TempDir m_dataRoot{"korvex-java-search-data"};
    ScopedEnvironment m_root{"KORVEX_PROGRAMDATA", m_dataRoot.Path().string()};
    TempDir m_trees{"korvex-java-trees"};
    // One level below the temporary folder, so that tests can plant runtimes beside the search
    // root that the search must not come across. The folder does not exist until a test makes it.
    fs::path m_tree = m_trees / "jvm";
    std::optional<ScopedConfigFile> m_config;
    JavaSignerHelper m_helper;
};

TEST_F(JavaRuntimeSearch, TheFirstRuntimeOfJava8OrLaterWinsDepthFirstInNameOrder)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, const char*>> runtimes; // path below the tree, version text
        std::string expected;                                      // path below the tree, or empty
    };
    // In the second row the tree's own "java" would pass, but "a/java" is reached first because
    // subfolders are searched before the folder itself. In the third, "zulu" is created first and
    // "adopt" still wins.
    const std::vector<Case> cases = {
        {"1.7 first, a deeper 1.8 later", {{"a/bin/java", Java7}, {"b/x/jre/bin/java", Java8}}, "b/x/jre/bin/java"},
        {"a subfolder before the folder's own runtime", {{"java", Java8}, {"a/java", Java17}}, "a/java"},
        {"name order, not creation order", {{"zulu/bin/java", Java8}, {"adopt/bin/java", Java17}}, "adopt/bin/java"},
        {"the name is case-sensitive", {{"bin/Java", Java8}, {"bin/java.exe", Java8}}, ""},
        {"a version text without a version", {{"bin/java", "java: bad option\n"}}, ""},
    };
    for (const Case& row : cases) {
        fs::remove_all(m_tree);
        for (const auto& [path, version] : row.runtimes)
            Plant(m_tree / path, version);
        // Without this the runtime remembered from the row before would be the answer, whatever
        // the new tree holds.
        JavaSignerHelper::ForgetJavaForTests();
        Configure(m_tree.string());
        EXPECT_EQ(Find(), row.expected.empty() ? "" : (m_tree / row.expected).string()) << row.name;
    }
}

TEST_F(JavaRuntimeSearch, RuntimesOthersCouldHaveChangedAreLeftOut)
{
    struct Case {
        const char* name;
        std::string loosened; // below the tree; empty: the tree itself
        int mode;
    };
    const std::vector<Case> cases = {
        {"a group-writable root", "", 0775},
        {"a world-writable folder on the way", "a", 0777},
        {"a group-writable runtime", "a/bin/java", 0775},
    };
    for (const Case& row : cases) {
        fs::remove_all(m_tree);
        Plant(m_tree / "a/bin/java", Java8);
        // Loosened after planting, because the folder has to exist and Plant sets the runtime
        // itself to 0755. An empty name leaves the path at the root.
        fs::permissions(m_tree / row.loosened, fs::perms(row.mode));
        JavaSignerHelper::ForgetJavaForTests();
        Configure(m_tree.string());
        EXPECT_EQ(Find(), "") << row.name;
        // The version check works by running the candidate, so the trust check has to come before
        // it.
        EXPECT_EQ(Runs(m_tree / "a/bin/java"), 0) << row.name;
        EXPECT_TRUE(LoggedContaining(L"Java left out, not trusted: ")) << row.name;
    }
}

TEST_F(JavaRuntimeSearch, AnUntrustedRuntimeDoesNotStopTheSearch)
{
    const fs::path loose = Plant(m_tree / "a/java", Java8);
    fs::permissions(loose, fs::perms(0777));
    const fs::path good = Plant(m_tree / "b/java", Java8);
    Configure(m_tree.string());
    EXPECT_EQ(Find(), good.string());
}

TEST_F(JavaRuntimeSearch, LinksAreNotFollowedSoALoopEnds)
{
    fs::create_directories(m_tree / "a");
    // The link leads back to the root, so a search that followed it would go round in circles. The
    // linked runtime in the same folder comes before "z" and would win if links counted.
    fs::create_directory_symlink(m_tree, m_tree / "a" / "loop");
    const fs::path elsewhere = Plant(m_trees / "elsewhere/java", Java8);
    fs::create_symlink(elsewhere, m_tree / "a" / "java");
    const fs::path good = Plant(m_tree / "z/java", Java8);
    Configure(m_tree.string());
    EXPECT_EQ(Find(), good.string());
    EXPECT_EQ(Runs(elsewhere), 0);
}

TEST_F(JavaRuntimeSearch, AnUnreadableVersionIsLoggedAndTheSearchGoesOn)
{
    struct Case {
        const char* name;
        const char* version;
        const wchar_t* error;
    };
    // Both quoted texts have the form of a version and fail as numbers: "_1" has no leading digit,
    // and the other exceeds the float limit of about 3.4e38.
    const std::vector<Case> cases = {
        {"no leading number", "java version \"_1\"\n", L"invalid stof argument"},
        {"beyond the float range", "java version \"1000000000000000000000000000000000000000000000000\"\n",
            L"stof argument out of range"},
    };
    for (const Case& row : cases) {
        fs::remove_all(m_tree);
        Plant(m_tree / "a/java", row.version);
        const fs::path good = Plant(m_tree / "b/java", Java8);
        JavaSignerHelper::ForgetJavaForTests();
        Configure(m_tree.string());
        EXPECT_EQ(Find(), good.string()) << row.name;
        // The log names the folder, not the runtime: the exception ends the scan of "a" alone, and
        // its sibling "b" is still searched.
        EXPECT_TRUE(WasLogged(L"Error scanning directory: " + WidePath(m_tree / "a") + L", Exception: " + row.error))
            << row.name;
    }
}

TEST_F(JavaRuntimeSearch, AFailingVersionCommandIsLoggedAndPassedOver)
{
    // The text alone would pass as Java 8; the exit code 1 is what rules the runtime out.
    const fs::path failing = Plant(m_tree / "a/java", Java8, 1);
    const fs::path good = Plant(m_tree / "b/java", Java8);
    Configure(m_tree.string());
    EXPECT_EQ(Find(), good.string());
    EXPECT_TRUE(WasLogged(L"Failed to execute Java command: \"" + WidePath(failing) + L"\" -version"));
}

TEST_F(JavaRuntimeSearch, TheVersionIsTheQuotedNumber)
{
    struct Case {
        const char* text;
        std::wstring version;
        bool compatible;
    };
    // The version is compared as a number read up to its second point: "1.8.0_292" counts as 1.8
    // and "1.78.9" as 1.78. The rows with 1.79 and 1.78.9 pin the limit between those two. An
    // incompatible version is still handed back, as for 1.7.0_80.
    const std::vector<Case> cases = {
        {Java17, L"17.0.15", true},
        {Java8, L"1.8.0_292", true},
        {Java7, L"1.7.0_80", false},
        {"openjdk version \"21\" 2023-09-19 LTS\n", L"21", true},
        {"java version \"1.79\"\n", L"1.79", true},
        {"java version \"1.78.9\"\n", L"1.78.9", false},
        // The first occurrence that has the form counts.
        {"picked up version \"x\"; openjdk version \"11.0.2\"\n", L"11.0.2", true},
        {"java version \"\" and version \"1.8\n", L"", false},
    };
    for (const Case& row : cases) {
        fs::remove_all(m_tree);
        const fs::path java = Plant(m_tree / "java", row.text);
        std::wstring version;
        EXPECT_EQ(m_helper.IsVersionCompatible(WidePath(java), version), row.compatible) << row.text;
        EXPECT_EQ(version, row.version) << row.text;
    }
}

TEST_F(JavaRuntimeSearch, TheInstalledRuntimePassesWithItsOwnText)
{
    std::wstring version;
    EXPECT_TRUE(m_helper.IsVersionCompatible(CUtils::StringUTF8ToWstring(KORVEX_TEST_JAVA), version));
    EXPECT_FALSE(version.empty());
}

TEST_F(JavaRuntimeSearch, TheConfiguredRuntimeComesFirst)
{
    Plant(m_tree / "a/java", Java8);
    const fs::path configured = Plant(m_trees / "configured/bin/java", Java17);
    Configure(m_tree.string(), configured.string());
    // The configured path comes back with its links resolved, while a runtime from the roots is
    // returned as the search spelled it.
    EXPECT_EQ(Find(), fs::canonical(configured).string());

    // A configured runtime that does not pass leaves the search to the roots.
    JavaSignerHelper::ForgetJavaForTests();
    // Write access for others on the folder is enough to reject the runtime in it, although the
    // file itself keeps 0755.
    fs::permissions(configured.parent_path(), fs::perms(0777));
    EXPECT_EQ(Find(), (m_tree / "a/java").string());
    EXPECT_TRUE(LoggedContaining(L"Java left out, not trusted: "));
}

TEST_F(JavaRuntimeSearch, AConfiguredLinkRunsTheRuntimeItLeadsTo)
{
    const fs::path real = Plant(m_trees / "real/bin/java", Java17);
    fs::create_directories(m_trees / "links");
    fs::create_symlink(real, m_trees / "links/java");
    // Links are resolved for java_path, unlike those met while searching the roots. The root that
    // does not exist leaves no other source for the answer.
    Configure("/nonexistent", (m_trees / "links/java").string());
    EXPECT_EQ(Find(), fs::canonical(real).string());
}

TEST_F(JavaRuntimeSearch, TheDefaultRootIsTheSuitesOwnRuntime)
{
    const fs::path java = Plant(m_dataRoot.Path() / "Korvex/zulu-jre8/bin/java", Java8);
    // Configure is not used here because it writes java_search_roots; with that setting absent,
    // the default root below KORVEX_PROGRAMDATA applies.
    m_config.emplace("consoleLog=2");
    EXPECT_EQ(Find(), java.string());
}

TEST_F(JavaRuntimeSearch, TheRuntimeFoundIsRemembered)
{
    const fs::path java = Plant(m_tree / "bin/java", Java8);
    Configure(m_tree.string());
    EXPECT_EQ(Find(), java.string());
    EXPECT_EQ(Find(), java.string());
    EXPECT_TRUE(SignerInterface().IsJavaInstalled());
    // One start serves both searches and the separate SignerInterface, so the memory is shared by
    // the process and not held by one helper.
    EXPECT_EQ(Runs(java), 1);
}

TEST_F(JavaRuntimeSearch, TwoFirstSearchesAgree)
{
    const fs::path java = Plant(m_tree / "bin/java", Java8);
    Configure(m_tree.string());
    std::string first;
    std::string second;
    // Each thread has its own helper, so the two meet in the shared memory. Both must get the same
    // path; how often the runtime was started is left open.
    std::thread one([&] { first = CUtils::WstringToStringUTF8(JavaSignerHelper().FindJava()); });
    std::thread two([&] { second = CUtils::WstringToStringUTF8(JavaSignerHelper().FindJava()); });
    one.join();
    two.join();
    EXPECT_EQ(first, java.string());
    EXPECT_EQ(second, java.string());
}

TEST_F(JavaRuntimeSearch, WithoutRuntimeNothingIsInstalled)
{
    fs::create_directories(m_tree);
    Configure(m_tree.string(), "/nonexistent/java");
    EXPECT_FALSE(SignerInterface().IsJavaInstalled());
    EXPECT_TRUE(LoggedContaining(L"Java left out: java_path /nonexistent/java does not exist"));
}

} // namespace
} // namespace korvex::test
