// The menu and palette commands of the add-on, run as the host runs them, with
// the add-on's code calling the host as the test add-on: every menu id the
// handler answers, what each reached (the bridge stand-in, the export, the base
// add-on's interactive command, keys sent to the host, pages opened), and that
// the DLL search directory comes back, also after a command that throws.
#include <gmock/gmock.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "Addon.h"
#include "Addon/AddonWaits.h"
#include "Binding/HostTable.h"
#include "DelayedFilter.h"
#include "DG/Palette.h"
#include "Exports/ExportCommandHandler.h"
#include "MenuCommands.h"
#include "ModuleState.h"
#include "Palette/CommandPalette.h"
#include "Palette/PaletteListener.h"
#include "Platform/DllSearchDirectory.h"
#include "Platform/HostLoop.h"
#include "Platform/WindowTable.h"
#include "Runtime/FunctionTable.h"
#include "CommandRecords.h"
#include "support/HostFixture.h"
#include "support/ScopedConfigFile.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The search directory in force before each command. A command that set another one and did not
// put it back would leave a different value to be found afterwards.
constexpr const wchar_t* kHostLibraries = L"/host/libraries";
// The server ends in a slash, and the help pages expected in the table are this text with the
// page's path appended.
constexpr const char* kSettings = "consoleLog=2\nfileLog=0\ndefault_web_server=https://web.example/";

// The key events of one shortcut in nested order: 17 goes down first and comes up last, and 0x46
// is pressed and released in between. All four go to the same window.
std::vector<HostRuntime::SentKey> FindShortcut(Platform::WindowHandle window)
{
    return {{window, 17, true}, {window, 0x46, true}, {window, 0x46, false}, {window, 17, false}};
}

// Starts the host and the add-on on request rather than in SetUp, because a test has to choose
// first whether the base add-on is loaded. Whatever a command reaches is collected in m_records,
// m_exports, the host's key list and the debug lines, and the tests compare those with what they
// expect.
class MenuCommandsFixture : public HostFixture {
protected:
    // The order matters: the host must run before the add-on's token can be found, the function
    // table must be received before the add-on starts and calls the host, and the add-on must have
    // started before it becomes the instance that commands use.
    void StartWith(bool baseAddon)
    {
        // The wait scale is global state. TearDown sets it back to 1 so that later tests in the
        // same process are not affected.
        AddonWaits::ScaleForTests(10);
        if (baseAddon)
            StartHost({"KorvexFakeBase", "KorvexTestAddon"});
        else
            StartHost({"KorvexTestAddon"});
        Host().NewProject();
        m_table = HostRuntime::BuildFunctionTable(Host().Find("KorvexTestAddon")->Token(), {});
        Binding::HostTable::Receive(m_table.data());
        // The export is replaced by a recorder. It notes the menu id before it throws, so a
        // failing export still counts as reached, and it reads m_exportThrows at each call, so a
        // test may set the flag after the start.
        SetExportCommands([this](Int16 menuResId) {
            m_exports.push_back(menuResId);
            if (m_exportThrows)
                throw std::runtime_error("the export broke");
        });
        m_addon = std::make_unique<Addon>();
        m_addon->Start();
        Addon::SetInstance(m_addon.get());
        // The palette object exists from here on, but it has no window yet. PaletteWindow gives
        // nothing until a command or Restore opens it.
        ToolsModule::Module().palette = std::make_unique<CommandPalette>(
            CommandPalette::StateName, &PaletteListener::Instance(), CommandPalette::LayoutVersion);
        // Set as the last step, so that nothing done during the start can alter the value the
        // tests compare with.
        Platform::DllSearchDirectory::Set(kHostLibraries);
    }
    // Takes things down roughly in reverse of the start, so that nothing still running meets an
    // object that is already gone.
    void TearDown() override
    {
        ToolsModule::Module().palette.reset();
        // A filter command may still be waiting out its delay. It is cancelled and joined while
        // the add-on instance is still set.
        DelayedFilter::CancelAndJoin();
        Addon::SetInstance(nullptr);
        m_addon.reset();
        // The recorder holds a pointer to this fixture, so it has to go before the fixture does.
        SetExportCommands(nullptr);
        Binding::HostTable::Forget();
        Platform::DllSearchDirectory::Set(L"");
        HostFixture::TearDown();
        AddonWaits::ScaleForTests(1);
    }
    // Calls the guarded handler, the one that catches exceptions and restores the search
    // directory. The item index defaults to 1, the one item on which the palette toggle acts.
    static GSErrCode Menu(Int16 menuResId, Int32 itemIndex = 1)
    {
        const Host::MenuParams params{menuResId, itemIndex};
        return ToolsMenus::CrashGuardedMenuCommandHandler(&params);
    }
    std::vector<HostRuntime::SentKey> Keys() { return Host().Keys().Keys(); }
    std::vector<std::string> BaseInteractiveCalls() const { return DebugLines("FakeBase KXC7 operation"); }
    // Empty in two cases: there is no palette object, or the host knows no window for its dialog
    // id. A window that exists but is hidden gives a state with visible false, so callers check
    // both.
    std::optional<DG::PaletteState> PaletteWindow() const
    {
        const CommandPalette* palette = ToolsModule::Module().palette.get();
        return palette == nullptr ? std::nullopt : DG::Palettes::State(palette->DialogId());
    }

    CommandRecords m_records;
    // As a member it is made before the test body runs, so the settings are in place when
    // StartWith starts the add-on.
    ScopedConfigFile m_config{kSettings};
    // Kept in the fixture because the host table is handed a pointer to its data. TearDown makes
    // the host table forget it before the member is destroyed.
    HostRuntime::FunctionTable m_table{};
    std::unique_ptr<Addon> m_addon;
    std::vector<Int16> m_exports;
    bool m_exportThrows = false;
};

// Everything after the menu id defaults to "not reached", and the test compares every field. A row
// therefore also states that the peers it leaves out stay untouched: the row for Objects expects
// one launch and no export, key, page or palette.
struct MenuCase {
    const char* name;
    Int16 menu;
    // What reached each peer.
    std::vector<std::string> bridge = {};
    std::vector<Int16> exports = {};
    bool baseInteractive = false;
    bool findKeys = false;
    std::vector<std::string> pages = {};
    bool paletteShown = false;
    // The host's find window is open while the command runs.
    bool findWindowOpen = false;
};

// The test library finds this function through the type's namespace and prints the case name in
// failures. Without it a case would be shown as raw bytes.
void PrintTo(const MenuCase& c, std::ostream* out)
{
    *out << c.name;
}

class MenuCommandTable : public MenuCommandsFixture, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenuCommandTable, EachMenuReachesItsPeerAnswersZeroAndRestoresTheSearchDirectory)
{
    const MenuCase& c = GetParam();
    StartWith(true);
    // Keys sent while the host and the add-on were starting do not count.
    Host().Keys().Clear();
    // The window is made after the start and before the command, because the filter command looks
    // for it while it runs.
    const Platform::WindowHandle findWindow =
        c.findWindowOpen ? Platform::WindowTable::CreateTopLevelWindow("Find", "CriteriaList TabPage") : Platform::NoWindow;

    // The answer is NoError for every row, also for an id the handler does not know, so the code
    // says nothing about whether a command did something. The comparisons below do that.
    EXPECT_EQ(Menu(c.menu), NoError);

    // Removed before the checks, so that the window cannot be found by the next case.
    if (findWindow != Platform::NoWindow)
        Platform::WindowTable::Destroy(findWindow);
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), kHostLibraries);
    EXPECT_EQ(m_records.BridgeTools(), c.bridge);
    EXPECT_EQ(m_exports, c.exports);
    EXPECT_EQ(BaseInteractiveCalls(), c.baseInteractive ? std::vector<std::string>{"FakeBase KXC7 operation interactive"}
                                                        : std::vector<std::string>());
    EXPECT_EQ(Keys(), c.findKeys ? FindShortcut(Host().MainWindow()) : std::vector<HostRuntime::SentKey>());
    EXPECT_EQ(m_records.OpenedPages(), c.pages);
    // The state is read only when there is one. No window and a hidden window both count as not
    // shown.
    EXPECT_EQ(PaletteWindow().has_value() && PaletteWindow()->visible, c.paletteShown);
}

// The values are given by position in the order of MenuCase, so a row such as Help needs empty
// lists and false as fillers before its page. Id 32581 appears twice on purpose: with no find
// window it sends the shortcut and opens the tool, with one open it skips the keys. The case name
// becomes part of the test name and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Menus, MenuCommandTable,
    testing::Values(MenuCase{"BuildingMaterials", 32500, {"launch material"}},
        MenuCase{"ColorPalette", 32501, {"launch palette"}},
        MenuCase{"Sandwiches", 32502, {"launch sandwich"}},
        MenuCase{"Objects", 32503, {"launch object"}},
        MenuCase{"Cadastre", 32504, {"launch cadastre"}},
        MenuCase{"CadDetails", 32505, {"launch detail"}},
        MenuCase{"Settings", 32507, {"launch setting"}},
        MenuCase{"ThermiqExport", 32510, {}, {32510}},
        MenuCase{"WindLoad", 32512, {"launch tools/wind-load"}},
        MenuCase{"Reports", 32514, {"launch tools/reports"}},
        MenuCase{"SigningOpensTheSigningTool", 32527, {"launch tools/signing"}},
        MenuCase{"PaletteToggleShowsTheNewPalette", 32590, {}, {}, false, false, {}, true},
        MenuCase{"BaseInteractiveCommand", 32511, {}, {}, true},
        MenuCase{"SurveyPointDoesNothing", 32515},
        MenuCase{"OptionVariantsDoNothing", 32516},
        MenuCase{"IfcExport", 32524, {}, {32524}},
        MenuCase{"Help", 32526, {}, {}, false, false, {"https://web.example/help"}},
        MenuCase{"CommonIssues", 32528, {}, {}, false, false, {"https://web.example/help/common-issues"}},
        MenuCase{"FilterSendsFindAndOpensAssignment", 32581, {"launch velmora/instance-assignment"}, {}, false, true},
        MenuCase{"FilterWithTheFindWindowOnlyOpensAssignment", 32581, {"launch velmora/instance-assignment"}, {},
            false, false, {}, false, true},
        MenuCase{"ShowHideAssignmentOnlySendsFind", 32585, {}, {}, false, true},
        MenuCase{"RemoteSupportPage", 32586, {}, {}, false, false, {ToolsMenus::kRemoteSupportPageDefault}},
        MenuCase{"SupportLoginPage", 32587, {}, {}, false, false, {ToolsMenus::kSupportLoginPageDefault}},
        MenuCase{"UnknownMenuReachesNothing", 32599}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

using MenuCommands = MenuCommandsFixture;

TEST_F(MenuCommands, AThrowingCommandIsLoggedAnswersZeroAndRestoresTheSearchDirectory)
{
    StartWith(true);
    // The flag is set after the start, and the recorder reads it when the export runs.
    m_exportThrows = true;
    EXPECT_EQ(Menu(32524), NoError);
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), kHostLibraries);
    // The id is in the list although the export threw, which shows that the exception came from
    // inside the command and not from a step before it.
    EXPECT_THAT(m_exports, ElementsAre(32524));
    EXPECT_THAT(DebugLines("CrashGuardedMenuCommandHandler"),
        ElementsAre("CrashGuardedMenuCommandHandler: exception: the export broke"));
}

TEST_F(MenuCommands, TheToggleActsOnlyOnItemOne)
{
    StartWith(true);
    // Item 2 of the same menu is accepted with NoError but opens nothing.
    EXPECT_EQ(Menu(32590, 2), NoError);
    EXPECT_FALSE(PaletteWindow().has_value());
    EXPECT_EQ(ToolsMenus::PaletteCommandDispatch(&PaletteListener::Instance(), 0, 32590), 0);
    EXPECT_FALSE(PaletteWindow().has_value()) << "the palette's command 0 runs the menu with item index 0";
}

TEST_F(MenuCommands, AConfigurationChangedBetweenTwoCommandsTakesEffectOnTheSecond)
{
    StartWith(true);
    // The whole file is replaced while the add-on keeps running. The address differs between the
    // two writes, so a value kept from the first command would open the first page twice.
    WriteFile(m_config.Path(), std::string("[KorvexTools]\r\n") + kSettings +
        "\r\nvelmora_remote_support_page=https://support.example/first\r\n");
    Menu(32586);
    WriteFile(m_config.Path(), std::string("[KorvexTools]\r\n") + kSettings +
        "\r\nvelmora_remote_support_page=https://support.example/second\r\n");
    Menu(32586);
    EXPECT_THAT(m_records.OpenedPages(), ElementsAre("https://support.example/first", "https://support.example/second"));
}

TEST_F(MenuCommands, OnlyWebAddressesAreOpenedForHelp)
{
    StartWith(true);
    // None of these begins as a web address, and the help page is built from this setting. Each
    // command still answers NoError, and the list of opened pages keeps growing over the loop, so
    // one check after it covers all three.
    for (const char* server : {"file:///etc/", "ftp://files.example/", "javascript:alert(1)//"}) {
        WriteFile(m_config.Path(), std::string("[KorvexTools]\r\nconsoleLog=2\r\ndefault_web_server=") + server + "\r\n");
        EXPECT_EQ(Menu(32526), NoError) << server;
    }
    EXPECT_THAT(m_records.OpenedPages(), IsEmpty());
}

TEST_F(MenuCommands, WithoutTheBaseAddOnTheUserIsToldOnceAndTheLaunchGoesOn)
{
    StartWith(false);
    // The answer has to be waiting before the command runs, because the message is shown and
    // answered inside that call.
    Host().UserInterface()->QueueAnswer(Platform::DialogAnswer::Ok);
    EXPECT_EQ(Menu(32500), NoError);
    const auto messages = Host().UserInterface()->Messages();
    // An assertion that ends the test, since the lines after it index the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, L"Error");
    EXPECT_EQ(messages[0].text, L"KorvexBase.APX not available");
    EXPECT_THAT(m_records.BridgeTools(), ElementsAre("launch material"));
}

class PaletteCommands : public MenuCommandsFixture {
protected:
    void SetUp() override { StartWith(true); }
    // The menu id counts for command 0, which runs that menu. The other commands in these tests
    // leave it at 0.
    int Dispatch(Int32 command, Int16 menuResId = 0)
    {
        return ToolsMenus::PaletteCommandDispatch(&PaletteListener::Instance(), command, menuResId);
    }
    // Runs the host's loop until the bridge saw more than `seen` things or the time is up.
    bool WaitForBridge(std::chrono::milliseconds bound, size_t seen = 0)
    {
        // The delayed command is carried out on the main thread, which is the thread waiting here.
        // The loop has to be run for it to arrive; a plain sleep would hold it back until the time
        // is up. The result is true as soon as one new launch is seen.
        return Platform::HostLoop::RunUntil([this, seen]() { return m_records.BridgeTools().size() > seen; }, bound);
    }
};

TEST_F(PaletteCommands, CommandZeroRunsTheMenu)
{
    EXPECT_EQ(Dispatch(0, 32527), 0);
    EXPECT_THAT(m_records.BridgeTools(), ElementsAre("launch tools/signing"));
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), kHostLibraries);
}

TEST_F(PaletteCommands, TheFilterSendsFindAtOnceAndOpensTheAssignmentOnTheMainThreadLater)
{
    Host().Keys().Clear();
    // Taken before the command is sent, so the time measured at the end includes the full delay
    // and the comparison with kDelay cannot fail through rounding at the start.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Dispatch(ToolsMenus::kFilterCommand), 0);
    EXPECT_EQ(Keys(), FindShortcut(Host().MainWindow()));
    EXPECT_THAT(m_records.BridgeTools(), IsEmpty()) << "nothing before the delay";
    // The bound is a limit for slow machines and not the expected wait, since the loop ends with
    // the first launch.
    ASSERT_TRUE(WaitForBridge(std::chrono::seconds(20)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, DelayedFilter::kDelay);
    EXPECT_THAT(m_records.BridgeTools(), ElementsAre("launch velmora/instance-assignment"));
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), kHostLibraries);
}

TEST_F(PaletteCommands, AFilterPendingWhenTheAddOnUnloadsOpensNothing)
{
    // Only a cancel within the delay finds the command pending: on a loaded
    // machine the main thread may come later, and the command then rightly goes
    // out. Such a round shows nothing; the test runs another, for up to a minute.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < giveUp) {
        // An earlier round may have let its command through. Counting from here makes the wait
        // below react to a launch of this round alone.
        const size_t seen = m_records.BridgeTools().size();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Dispatch(ToolsMenus::kFilterCommand), 0);
        DelayedFilter::CancelAndJoin();
        // The clock started before the command and is read after the cancel has returned, so the
        // measured time is at least the real one. If it is still below the delay, the cancel
        // surely came in time.
        const bool pending = std::chrono::steady_clock::now() - start < DelayedFilter::kDelay;
        // Waits well past the delay even when the round proves nothing, so that a launch already
        // under way arrives now and is not counted in the next round.
        const bool opened = WaitForBridge(DelayedFilter::kDelay * 3, seen);
        if (pending) {
            // The message reads the last launch. It is evaluated only when the check fails, and
            // then there is at least one.
            EXPECT_FALSE(opened) << m_records.BridgeTools().back();
            return;
        }
    }
    // Reached when every round in the minute was too slow. The test then fails instead of passing
    // without having checked anything.
    ADD_FAILURE() << "no cancel came within " << DelayedFilter::kDelay.count() << " ms of the command";
}

TEST_F(PaletteCommands, TheUnfinishedFunctionSaysSo)
{
    // Queued first for the same reason as in the other message test: the command shows the message
    // and takes its answer before it returns.
    Host().UserInterface()->QueueAnswer(Platform::DialogAnswer::Ok);
    EXPECT_EQ(Dispatch(ToolsMenus::kNotImplementedCommand), 0);
    const auto messages = Host().UserInterface()->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, L"Warning");
    EXPECT_EQ(messages[0].text, L"The function is not implemented yet");
}

TEST_F(PaletteCommands, TheSupportLoginOpensItsPage)
{
    EXPECT_EQ(Dispatch(ToolsMenus::kSupportLoginCommand), 0);
    EXPECT_THAT(m_records.OpenedPages(), ElementsAre(ToolsMenus::kSupportLoginPageDefault));
}

TEST_F(PaletteCommands, AClickOnAButtonOpensItsTool)
{
    CommandPalette& palette = *ToolsModule::Module().palette;
    // Gives the palette its window. The click needs a dialog id, and the assertion stops the test
    // if there is still none.
    palette.Restore();
    ASSERT_NE(palette.DialogId(), 0);
    // Button 1 leads to the same tool as menu 32500, here by way of the palette's listener instead
    // of the menu handler.
    EXPECT_EQ(DG::Palettes::Click(palette.DialogId(), 1), 0);
    EXPECT_THAT(m_records.BridgeTools(), ElementsAre("launch material"));
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), kHostLibraries);
}

TEST_F(PaletteCommands, OtherCodesOpenTheirTool)
{
    // Not command 0, so no menu is run, yet the code reaches the same tool as menu 32507, and the
    // search directory is restored on this path too.
    EXPECT_EQ(Dispatch(7456784), 0);
    EXPECT_THAT(m_records.BridgeTools(), ElementsAre("launch setting"));
    EXPECT_EQ(Platform::DllSearchDirectory::Get(), kHostLibraries);
}

} // namespace
