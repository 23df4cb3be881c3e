/*
 * Checks how a module picks its configuration file on a first start, with real files in two
 * temporary folders. The fixture points the module path and the data root at those folders and
 * clears the remembered choices, so a test begins as a new process would. A test then places
 * templates or a user file, triggers the choice through ChosenFile, and compares both the path
 * chosen and the bytes on disk. The template files carry different languages, so the value read
 * back tells which one was used.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/Config_Default.h"
#include "Config/Config_Dummy.h"
#include "Library/utils.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/TempDir.h"

using korvex::test::ReadFile;
using korvex::test::TempDir;
using korvex::test::WriteFile;

namespace {

// First start of a module: the module lies in a folder of the test's own and the
// data folder is fresh, so the user's configuration file does not exist yet.
class FirstRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* dataRoot = std::getenv("KORVEX_PROGRAMDATA");
        m_previousDataRoot = dataRoot != nullptr ? dataRoot : "";
        setenv("KORVEX_PROGRAMDATA", m_data.Path().c_str(), 1);
        CUtils::SetModuleFilePath(korvex::test::WidePath(m_module / "KorvexTools.apx"));
        // Both answers are remembered for the life of the process. They are dropped after the new
        // paths are set, so the next question is worked out from this test's folders and not from
        // those of the test before.
        Config::ForgetUserDataDirForTests();
        Config_Default::ForgetChosenPathForTests();
    }

    void TearDown() override
    {
        setenv("KORVEX_PROGRAMDATA", m_previousDataRoot.c_str(), 1);
        CUtils::SetModuleFilePath(L"");
        Config::ForgetUserDataDirForTests();
        Config_Default::ForgetChosenPathForTests();
        Config_Dummy::Initialize();
    }

    // Asks the library for the folder instead of building the path here; the layout itself is
    // pinned by UserDataFolderLiesUnderTheDataFolder.
    std::filesystem::path UserFile() const
    {
        return std::filesystem::path(CUtils::WstringToStringUTF8(Config::GetUserDataDir())) / "config.ini";
    }

    // The file that handles read after Initialize with an empty path.
    std::wstring ChosenFile()
    {
        Config_Default::Initialize(L"");
        Config config;
        return config->GetConfigFile();
    }

    TempDir m_module{"korvex-module"};
    TempDir m_data{"korvex-data"};
    std::string m_previousDataRoot;
};

} // namespace

TEST_F(FirstRunTest, UserDataFolderLiesUnderTheDataFolder)
{
    const std::wstring separator = CUtils::GetPathSeparatorW();
    // The folder ends with a separator, so callers can append a file name directly.
    EXPECT_EQ(Config::GetUserDataDir(),
        korvex::test::WidePath(m_data.Path()) + separator + L"Korvex" + separator + CUtils::GetModuleId(false) + separator
            + CUtils::GetOsUserId() + separator);
}

TEST_F(FirstRunTest, CopiesTheProductTemplateFirst)
{
    WriteFile(m_module / "korvextools_config.ini", "[KorvexTools]\r\nlang=de\r\n");
    WriteFile(m_module / "config.ini", "[KorvexTools]\r\nlang=cs\r\n");
    EXPECT_EQ(ChosenFile(), korvex::test::WidePath(UserFile()));
    EXPECT_EQ(ReadFile(UserFile()), "[KorvexTools]\r\nlang=de\r\n");
    Config config;
    EXPECT_EQ(config->GetProperty(std::string("lang")), L"de");
}

TEST_F(FirstRunTest, CopiesThePlainTemplateWhenThereIsNoProductTemplate)
{
    WriteFile(m_module / "config.ini", "[KorvexTools]\r\nlang=cs\r\n");
    EXPECT_EQ(ChosenFile(), korvex::test::WidePath(UserFile()));
    EXPECT_EQ(ReadFile(UserFile()), "[KorvexTools]\r\nlang=cs\r\n");
}

TEST_F(FirstRunTest, WithoutTemplateTheUserFileIsCreatedOnTheFirstChange)
{
    EXPECT_EQ(ChosenFile(), korvex::test::WidePath(UserFile()));
    // Choosing the path does not create the file. The first SetProperty writes it, together with
    // the folder, the section header and CRLF line ends.
    EXPECT_FALSE(std::filesystem::exists(UserFile()));
    Config config;
    EXPECT_TRUE(config->GetProperties().empty());
    EXPECT_TRUE(config().SetProperty("lang", "en"));
    EXPECT_EQ(ReadFile(UserFile()), "[KorvexTools]\r\nlang=en\r\n");
}

TEST_F(FirstRunTest, ExistingUserFileIsKept)
{
    WriteFile(m_module / "korvextools_config.ini", "[KorvexTools]\r\nlang=de\r\n");
    // A fresh data folder has no user folder yet, so it has to exist before the file can be
    // planted.
    std::filesystem::create_directories(UserFile().parent_path());
    WriteFile(UserFile(), "[KorvexTools]\r\nlang=sl\r\n");
    EXPECT_EQ(ChosenFile(), korvex::test::WidePath(UserFile()));
    EXPECT_EQ(ReadFile(UserFile()), "[KorvexTools]\r\nlang=sl\r\n");
}

TEST_F(FirstRunTest, TemplateServesWhenTheUserFileCannotBeCreated)
{
    auto dialogs = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scoped(dialogs);
    // The maker's folder is a regular file, so no folder can be made below it.
    WriteFile(m_data / "Korvex", "not a folder");
    WriteFile(m_module / "config.ini", "[KorvexTools]\r\nlang=cs\r\n");
    // With no place for a copy, the template is read where it lies, in the module's folder.
    EXPECT_EQ(ChosenFile(), korvex::test::WidePath(m_module / "config.ini"));
    Config config;
    EXPECT_EQ(config->GetProperty(std::string("lang")), L"cs");
}

TEST_F(FirstRunTest, FirstChoiceHoldsForTheProcess)
{
    const std::filesystem::path first = m_data / "first.ini";
    WriteFile(first, "[KorvexTools]\r\nlang=de\r\n");
    Config_Default::Initialize(korvex::test::WidePath(first));
    // The first path stays in force: neither another path, here one that does not even exist, nor
    // the empty path that normally starts the search replaces it.
    Config_Default::Initialize(korvex::test::WidePath(m_data / "second.ini"));
    Config_Default::Initialize(L"");
    Config config;
    EXPECT_EQ(config->GetConfigFile(), korvex::test::WidePath(first));
    EXPECT_EQ(config->GetProperty(std::string("lang")), L"de");
}
