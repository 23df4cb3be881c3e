// Letting the tools add-on go starts the sibling updater for the host
// application when an installer waits in the update folder, and nothing
// otherwise. The updater is the common tests' stand-in, placed beside the add-on
// under the updater's name; it writes down how it was started.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Addon/CKorvexUpdater.h"
#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "Library/utils.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/UpdaterRecord.h"

using namespace korvex::test;

namespace {

namespace fs = std::filesystem;

class ToolsUpdaterProcess : public testing::Test {
protected:
    ToolsUpdaterProcess()
    {
        fs::create_directories(m_module);
        CUtils::SetModuleFilePath(WidePath(m_module / "KorvexTools.apx"));
        fs::copy_file(KORVEX_TEST_UPDATER_STANDIN, m_module / "KorvexTools_Updater.exe");
        m_update = fs::path(CUtils::WstringToStringUTF8(m_updater.GetUpdateDirectory()));
        fs::remove_all(m_update);
    }
    ~ToolsUpdaterProcess() override
    {
        long long id = 0;
        WaitUntil([&id]() { return !CUtils::IsProcessRunning(CKorvexUpdater::UpdaterProgram, true, id); });
        fs::remove_all(m_update);
        CUtils::SetModuleFilePath(L"");
    }

    TempDir m_dir{"korvex-tools-updater"};
    fs::path m_module = m_dir / "module";
    fs::path m_record = m_dir / "started.txt";
    ScopedEnvironment m_recordSetting{"KORVEX_TEST_UPDATER_RECORD", m_record.string()};
    std::shared_ptr<Platform::ScriptedUserInterface> m_ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface m_installed{m_ui};
    CKorvexUpdater m_updater;
    fs::path m_update;
};

TEST_F(ToolsUpdaterProcess, UnloadingStartsTheUpdaterForTheHostOnlyWhenAnUpdateIsStored)
{
    EXPECT_EQ(UnloadAddon(), NoError);
    EXPECT_TRUE(UpdaterArguments(m_record, std::chrono::milliseconds(300)).empty()) << "nothing stored: nothing started";

    fs::copy_file(KORVEX_TEST_UPDATER_STANDIN, m_dir / "setup.exe");
    ASSERT_TRUE(m_updater.StoreUpdateFileForLaterUsage(WidePath(m_dir / "setup.exe")));
    EXPECT_EQ(UnloadAddon(), NoError);

    const std::vector<std::string> expected = {(m_module / "KorvexTools_Updater.exe").string(), "ArchiCAD"};
    EXPECT_EQ(UpdaterArguments(m_record, std::chrono::seconds(10)), expected);
    EXPECT_TRUE(m_ui->Messages().empty());
}

} // namespace
