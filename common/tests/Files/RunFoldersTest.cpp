/*
 * Checks which folders RunFolders treats as run folders: the module's own folder, the plug-in
 * folder and the update folder under the data folder. The fixture points the module path and the
 * data folder into a temporary directory, and the tests then ask about differently spelled paths
 * to the same places and about their neighbours.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Files/RunFolders.h"
#include "Library/utils.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

using korvex::test::ScopedEnvironment;
using korvex::test::TempDir;
using korvex::test::WidePath;

namespace {

// A module folder and a data folder of the test's own; the plug-in folder and
// the update folder follow from the data folder and do not exist yet.
class RunFoldersTest : public testing::Test {
protected:
    RunFoldersTest()
    {
        std::filesystem::create_directories(m_module);
        // Has to exist, because one case reaches the module folder through "other/../module".
        std::filesystem::create_directories(m_other);
        std::filesystem::create_directory_symlink(m_module, m_dir / "linked-module");
        CUtils::SetModuleFilePath(WidePath(m_module / "KorvexTools.apx"));
    }
    // The module path is global to the process, so it is emptied again for the tests that follow.
    ~RunFoldersTest() override { CUtils::SetModuleFilePath(L""); }

    TempDir m_dir{"korvex-run-folders"};
    std::filesystem::path m_module = m_dir / "module";
    std::filesystem::path m_other = m_dir / "other";
    ScopedEnvironment m_data{"KORVEX_PROGRAMDATA", (m_dir / "data").string()};
};

} // namespace

TEST_F(RunFoldersTest, TheModulePluginAndUpdateFoldersAreRunFoldersByTheirRealPaths)
{
    const std::string data = (m_dir / "data").string();
    // Trailing slashes, dots and links must not matter, and folders that do not exist yet still
    // count. Only the folder itself is meant: "module/sample", "Plugin/inner" and the parent
    // "Korvex" are not run folders, and neither is an empty path.
    const struct {
        std::string folder;
        bool run;
    } cases[] = {
        {m_module.string(), true},
        {m_module.string() + "/", true},
        {m_module.string() + "/.", true},
        {(m_other / ".." / "module").string(), true},
        {(m_dir / "linked-module").string(), true},
        {data + "/Korvex/Plugin", true},
        {data + "/Korvex/./Plugin/", true},
        {data + "/Korvex/" + CUtils::WstringToStringUTF8(CUtils::GetModuleId(false)) + "/update", true},
        {m_other.string(), false},
        {(m_module / "sample").string(), false},
        {data + "/Korvex", false},
        {data + "/Korvex/Plugin/inner", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunFolders::IsRunFolder(CUtils::StringUTF8ToWstring(c.folder)), c.run) << c.folder;
}

TEST_F(RunFoldersTest, AFileLiesInARunFolderWhenItsFolderIsOne)
{
    // None of these files is created, so the answer rests on the folder part of the path alone.
    // One level deeper, in "module/sample", the same file name gives false.
    EXPECT_TRUE(RunFolders::LiesInRunFolder(WidePath(m_module / "SampleProject.apx")));
    EXPECT_TRUE(RunFolders::LiesInRunFolder(WidePath(m_dir / "linked-module" / "SampleProject.Plugin_A.so")));
    EXPECT_TRUE(RunFolders::LiesInRunFolder(WidePath(m_dir / "data" / "Korvex" / "Plugin" / "Plugin_A.dll")));
    EXPECT_FALSE(RunFolders::LiesInRunFolder(WidePath(m_module / "sample" / "SampleProject.apx")));
    EXPECT_FALSE(RunFolders::LiesInRunFolder(WidePath(m_other / "SampleProject.apx")));
}
