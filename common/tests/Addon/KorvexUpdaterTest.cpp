// The self-updater: the update folder's life (cleared at start once it proves
// writable, one installer stored), and the programs started for it: the updater
// stand-in with its path and the host id, and the stored installer, which runs
// only when it is the folder's one regular file and nobody else can have put it there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Addon/CKorvexUpdater.h"
#include "Library/utils.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UpdaterRecord.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest()
    {
        fs::create_directories(m_module);
        CUtils::SetModuleFilePath(WidePath(m_module / "KorvexTools.apx"));
        m_update = fs::path(CUtils::WstringToStringUTF8(m_updater.GetUpdateDirectory()));
        // Tests that share a data root start without another test's installer.
        fs::remove_all(m_update);
    }

    ~UpdaterTest() override
    {
        // A lingering stand-in ends once told to.
        WriteFile(m_stop, "");
        long long id = 0;
        WaitUntil([&id]() { return !CUtils::IsProcessRunning(CKorvexUpdater::UpdaterProgram, true, id); });
        // An installer left in the shared data root would have every later add-on
        // start in this process try to run an updater.
        fs::remove_all(m_update);
        CUtils::SetModuleFilePath(L"");
    }

    // The stand-in updater placed beside the add-on under the updater's name.
    void PlaceUpdater()
    {
        fs::copy_file(KORVEX_TEST_UPDATER_STANDIN, m_module / "KorvexTools_Updater.exe",
            fs::copy_options::overwrite_existing);
    }

    // An installer waiting in the update folder (the stand-in, so it can run).
    fs::path StoreInstaller(const std::string& name = "setup.exe")
    {
        const fs::path source = m_dir / name;
        fs::copy_file(KORVEX_TEST_UPDATER_STANDIN, source, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(m_updater.StoreUpdateFileForLaterUsage(WidePath(source)));
        return m_update / name;
    }

    // The arguments the stand-in was started with (after its process id); empty
    // when it did not start within the bound.
    std::vector<std::string> StartedWith(std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        return UpdaterArguments(m_record, bound);
    }

    TempDir m_dir{"korvex-updater"};
    fs::path m_module = m_dir / "module";
    fs::path m_record = m_dir / "started.txt";
    fs::path m_stop = m_dir / "stop";
    ScopedEnvironment m_recordSetting{"KORVEX_TEST_UPDATER_RECORD", m_record.string()};
    std::shared_ptr<Platform::ScriptedUserInterface> m_ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface m_installed{m_ui};
    CKorvexUpdater m_updater;
    fs::path m_update;
};

TEST_F(UpdaterTest, TheUpdateFolderLiesInTheMakersFolderUnderTheHostId)
{
    const std::wstring expected = CUtils::GetProgramDataKorvexPath() + L"/" + CUtils::GetModuleId(false) + L"/update";
    EXPECT_EQ(m_updater.GetUpdateDirectory(), expected);
    EXPECT_EQ(m_updater.GetUpdateFile(), L"");
}

TEST_F(UpdaterTest, DeletingRemovesAWritableUpdateFolderWithEverythingInIt)
{
    fs::create_directories(m_update / "leftover");
    WriteFile(m_update / "setup.exe", "installer");
    WriteFile(m_update / "leftover" / "note.txt", "x");

    m_updater.DeleteUpdateFiles();

    EXPECT_FALSE(fs::exists(m_update));
    EXPECT_TRUE(m_ui->Messages().empty());
}

TEST_F(UpdaterTest, AFolderWithoutRoomForTheProbeIsReportedAndKept)
{
    // A file where the probe folder must go: the probe cannot be made (as it
    // cannot in a folder the user may not write).
    fs::create_directories(m_update);
    WriteFile(m_update / "setup.exe", "installer");
    WriteFile(m_update / "testDir", "in the way");

    m_updater.DeleteUpdateFiles();

    EXPECT_EQ(ReadFile(m_update / "setup.exe"), "installer");
    EXPECT_EQ(ReadFile(m_update / "testDir"), "in the way");
    // The folder utilities report the folder they could not make first.
    const auto shown = m_ui->Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().owner, nullptr);
    EXPECT_EQ(shown.back().caption, L"Invalid update file path");
    EXPECT_EQ(shown.back().text, L"Invalid update file path");
    EXPECT_EQ(shown.back().icons, Platform::DialogIconNone);
}

TEST_F(UpdaterTest, StoringCopiesTheInstallerIntoAnEmptiedFolder)
{
    fs::create_directories(m_update);
    WriteFile(m_update / "old.exe", "older installer");
    WriteFile(m_dir / "new.exe", "newer installer");

    EXPECT_TRUE(m_updater.StoreUpdateFileForLaterUsage(WidePath(m_dir / "new.exe")));

    EXPECT_FALSE(fs::exists(m_update / "old.exe"));
    EXPECT_EQ(ReadFile(m_update / "new.exe"), "newer installer");
    EXPECT_EQ(m_updater.GetUpdateFile(), WidePath(m_update / "new.exe"));
}

TEST_F(UpdaterTest, StoringRefusesAPathWithoutSeparatorOrAMissingFile)
{
    fs::create_directories(m_update);
    WriteFile(m_update / "old.exe", "older installer");

    EXPECT_FALSE(m_updater.StoreUpdateFileForLaterUsage(L"setup.exe"));
    EXPECT_TRUE(fs::is_directory(m_update));
    EXPECT_TRUE(fs::is_empty(m_update));

    EXPECT_FALSE(m_updater.StoreUpdateFileForLaterUsage(WidePath(m_dir / "missing.exe")));
    EXPECT_TRUE(fs::is_empty(m_update));
}

TEST_F(UpdaterTest, TheFirstListedFileIsTheUpdateFile)
{
    fs::create_directories(m_update);
    WriteFile(m_update / "b.exe", "b");
    WriteFile(m_update / "a.exe", "a");
    EXPECT_EQ(m_updater.GetUpdateFile(), WidePath(m_update / "a.exe"));
}

TEST_F(UpdaterTest, NoStoredInstallerStartsNothing)
{
    PlaceUpdater();
    EXPECT_FALSE(m_updater.RunUpdaterExecutable(L"ArchiCAD"));
    EXPECT_TRUE(StartedWith(std::chrono::milliseconds(300)).empty());
    EXPECT_TRUE(m_ui->Messages().empty());
}

using UpdaterProcessTest = UpdaterTest;

TEST_F(UpdaterProcessTest, TheUpdaterGetsExactlyItsPathAndTheHostId)
{
    PlaceUpdater();
    StoreInstaller();

    EXPECT_TRUE(m_updater.RunUpdaterExecutable(L"ArchiCAD"));

    const std::vector<std::string> expected = {(m_module / "KorvexTools_Updater.exe").string(), "ArchiCAD"};
    EXPECT_EQ(StartedWith(), expected);
    EXPECT_TRUE(m_ui->Messages().empty());
}

TEST_F(UpdaterProcessTest, ARunningUpdaterIsNotStartedAgain)
{
    ScopedEnvironment linger("KORVEX_TEST_UPDATER_STOP", m_stop.string());
    PlaceUpdater();
    StoreInstaller();
    ASSERT_TRUE(m_updater.RunUpdaterExecutable(L"ArchiCAD"));
    ASSERT_FALSE(StartedWith().empty());
    fs::remove(m_record);

    EXPECT_TRUE(m_updater.RunUpdaterExecutable(L"ArchiCAD"));

    EXPECT_TRUE(StartedWith(std::chrono::milliseconds(500)).empty());
}

TEST_F(UpdaterProcessTest, AnUpdaterThatCannotStartIsShownToTheUser)
{
    StoreInstaller();

    EXPECT_FALSE(m_updater.RunUpdaterExecutable(L"ArchiCAD"));

    const auto shown = m_ui->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, L"Error");
    EXPECT_EQ(shown[0].text, L"Could not create process of KorvexTools_Updater.exe - err: 2");
    EXPECT_EQ(shown[0].icons, Platform::DialogIconError);
}

TEST_F(UpdaterProcessTest, TheStoredInstallerRunsSilently)
{
    const fs::path installer = StoreInstaller();

    EXPECT_TRUE(m_updater.RunUpdateInstallation());

    const std::vector<std::string> expected = {installer.string(), "/SP-", "/SILENT", "/FORCECLOSEAPPLICATIONS"};
    EXPECT_EQ(StartedWith(), expected);
}

struct RefusedInstaller {
    const char* name;
    // Changes the update folder after the installer was stored there.
    std::function<void(const fs::path& folder, const fs::path& installer)> change;
};

TEST_F(UpdaterProcessTest, AnInstallerThatMayHaveBeenPlantedIsNotRun)
{
    const RefusedInstaller cases[] = {
        {"a second file beside it",
            [](const fs::path& folder, const fs::path&) { WriteFile(folder / "other.exe", "x"); }},
        {"a link in its place",
            [](const fs::path&, const fs::path& installer) {
                fs::remove(installer);
                fs::create_symlink(KORVEX_TEST_UPDATER_STANDIN, installer);
            }},
        {"a folder others may write",
            [](const fs::path& folder, const fs::path&) {
                fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
            }},
        {"an installer others may write",
            [](const fs::path&, const fs::path& installer) {
                fs::permissions(installer, fs::perms::group_write, fs::perm_options::add);
            }},
        {"no installer at all", [](const fs::path&, const fs::path& installer) { fs::remove(installer); }},
    };
    for (const RefusedInstaller& refused : cases) {
        SCOPED_TRACE(refused.name);
        const fs::path installer = StoreInstaller();
        refused.change(m_update, installer);

        EXPECT_FALSE(m_updater.RunUpdateInstallation());

        EXPECT_TRUE(StartedWith(std::chrono::milliseconds(300)).empty());
        fs::permissions(m_update, fs::perms::others_write, fs::perm_options::remove);
    }
}

} // namespace
} // namespace korvex::test
