// The add-on's message boxes: what reaches the user-interface provider for an
// alert, an approval and a warning, and the answers of an approval.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "Addon/AddonBase.h"
#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Platform/HostLoop.h"
#include "Platform/ScriptedUserInterface.h"
#include "support/LocalizationTestDb.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

// The constructor body runs after the members are built, so the folder, the scripted interface and
// the main-thread mark are in place before the add-on is initialised. Members are destroyed in
// reverse order: addon goes first, while the scripted interface is still installed.
class AddonAlertsTest : public ::testing::Test {
protected:
    AddonAlertsTest()
    {
        CreateLocalizationDb(m_dir / "korvextools_loc.db", {{1, "en-GB", "en", "English", 9, "en"}},
            {
                {"STR_YES", 1, "Yes please"},
                {"STR_NO", 1, "No thanks"},
                {"STR_WARNING", 1, "Careful"},
                {"STR_OPERATION_RESULT", 1, "Outcome"},
            });
        // The database is written before the manager is pointed at its folder, so a lookup made at
        // any time after this finds these four strings.
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
        // The host loop is reached through static calls and shared by the tests of a process;
        // draining it keeps notifications left by an earlier test out of this one.
        Platform::HostLoop::Drain();
        addon.InitAddon(&m_mainWindow, "archicad", "", nullptr, false);
    }

    ~AddonAlertsTest() override
    {
        // The manager outlives the fixture, so it is reset again to keep this test's strings from
        // the next one. This body runs before m_dir is destroyed.
        LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
    }

    ScopedMainThread m_mainThread;
    TempDir m_dir{"korvex-alerts"};
    // Only the address matters: it is given to InitAddon as the main window and must come back as
    // the owner of each box.
    int m_mainWindow = 0;
    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface installed{ui};
    TestAddon addon;
};

TEST_F(AddonAlertsTest, EachBoxShowsItsCaptionTextButtonsAndIcon)
{
    addon.ShowAlert(L"Saved.", L"Export");
    addon.ShowAlert(L"Done.", LocalizedStringCode::STR_OPERATION_RESULT);
    addon.ShowApproval(L"Overwrite?", L"Export");
    addon.ShowApproval(L"Go on?", LocalizedStringCode::STR_OPERATION_RESULT);
    addon.ShowWarning(L"Disk nearly full.");

    const auto shown = ui->Messages();
    // This must stop the test on a mismatch, because the loop below indexes expected by the number
    // of boxes shown; a sixth box would read past the array.
    ASSERT_EQ(shown.size(), 5u);
    struct Expected {
        std::wstring caption;
        std::wstring text;
        Platform::DialogButtons buttons;
        unsigned icons;
    };
    const Expected expected[] = {
        {L"Export", L"Saved.", Platform::DialogButtons::Ok, Platform::DialogIconNone},
        {L"Outcome", L"Done.", Platform::DialogButtons::Ok, Platform::DialogIconNone},
        {L"Export", L"Overwrite?", Platform::DialogButtons::YesNo, Platform::DialogIconQuestion},
        {L"Outcome", L"Go on?", Platform::DialogButtons::YesNo, Platform::DialogIconQuestion},
        {L"Careful", L"Disk nearly full.", Platform::DialogButtons::Ok, Platform::DialogIconWarning},
    };
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].owner, &m_mainWindow);
        EXPECT_EQ(shown[i].caption, expected[i].caption);
        EXPECT_EQ(shown[i].text, expected[i].text);
        EXPECT_EQ(shown[i].buttons, expected[i].buttons);
        EXPECT_EQ(shown[i].icons, expected[i].icons);
    }
    EXPECT_EQ(shown[2].yesText, L"Yes please");
    EXPECT_EQ(shown[2].noText, L"No thanks");
}

TEST_F(AddonAlertsTest, OnlyYesApproves)
{
    ui->QueueAnswer(Platform::DialogAnswer::Yes);
    ui->QueueAnswer(Platform::DialogAnswer::No);
    // None stands for a box that closed without a choice, and it must count as a refusal just like
    // No.
    ui->QueueAnswer(Platform::DialogAnswer::None);
    EXPECT_TRUE(addon.ShowApproval(L"Overwrite?", L"Export"));
    EXPECT_FALSE(addon.ShowApproval(L"Overwrite?", L"Export"));
    EXPECT_FALSE(addon.ShowApproval(L"Overwrite?", L"Export"));
}

TEST_F(AddonAlertsTest, AWorkerShowsItsWarningItself)
{
    // The get() blocks this thread without pumping the host loop, so a warning that was handed
    // over to the main thread would never be shown and the test would hang.
    const std::thread::id worker = std::async(std::launch::async, [this]() {
        addon.ShowWarning(L"Error: GUID failure");
        return std::this_thread::get_id();
    }).get();
    const auto shown = ui->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, L"Careful");
    EXPECT_EQ(shown[0].text, L"Error: GUID failure");
    EXPECT_EQ(shown[0].icons, Platform::DialogIconWarning);
    // The box is modal on the worker's own thread.
    ASSERT_EQ(ui->Shown().size(), 1u);
    EXPECT_EQ(ui->Shown()[0].thread, worker);
}

} // namespace
} // namespace korvex::test
