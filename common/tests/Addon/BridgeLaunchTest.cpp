#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Addon/AddonWaits.h"
#include "Addon/CAddOnLogic.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "Platform/Keyboard.h"
#include "Platform/WindowFocus.h"
#include "support/BridgeFixture.h"
#include "support/LoopbackPeer.h"

namespace korvex::test {
namespace {

using BridgeLaunchTest = BridgeFixture;

// One launch: the first four fields are its input, the others what the bridge must receive.
struct ArgumentCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* brand;
    // Lines in config file form, separated by line breaks and added after the settings that all
    // cases share.
    const char* settings;
    // Whether both keys are held down during the launch, which selects test mode.
    bool shiftControl;
    // Expected values; "<absent>" for an argument that must not be there.
    const char* serverurl;
    // Differs from the brand put in when that has capitals: Xy arrives as xy.
    const char* brandArgument;
    const char* language;
    const char* remoteDebuggingPort;
    // In the order they are passed, since the lists are compared as a whole.
    std::vector<std::string> flags;
};

// The fixture is already a test class, so only the parameter interface is added. TestWithParam
// would bring in a second test base.
class BridgeArgumentsTest : public BridgeFixture, public testing::WithParamInterface<ArgumentCase> {};

// Returns the bare words among the arguments, in their order.
std::vector<std::string> FlagsOf(const StandInRun& run)
{
    std::vector<std::string> flags;
    for (const std::string& argument : run.arguments) {
        // A pair such as close=[close] fails the first check and the engine option, which starts
        // with two dashes, fails the second. A word like favicon passes both.
        if (argument.find("=[") == std::string::npos && argument.rfind("--", 0) != 0)
            flags.push_back(argument);
    }
    return flags;
}

TEST_P(BridgeArgumentsTest, TheBridgeReceivesOneArgumentPerItem)
{
    const ArgumentCase& c = GetParam();
    // The shared lines give every possible server a different address, so the URL received shows
    // which setting won.
    Settings(std::string("default_web_server=https://web.example\ndefault_test_server=http://localhost:9999\n"
                         "velmora_server=https://velmora.example/\ntorva_server=https://torva.example/ifc-viewer/\n") +
        c.settings);
    Start(c.brand);
    // Both keys are set in each case, released ones too, so nothing depends on what an earlier
    // test left behind.
    Platform::Keyboard::SetDown(Platform::Keyboard::Shift, c.shiftControl);
    Platform::Keyboard::SetDown(Platform::Keyboard::Control, c.shiftControl);
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("tools/reports"), 0);

    const std::vector<StandInRun> runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    const StandInRun& run = runs[0];
    ASSERT_FALSE(run.arguments.empty());
    EXPECT_EQ(run.arguments[0], "--js-flags=--max_old_space_size=8192");
    // The order matters, because the loop below compares by position.
    const std::vector<std::string> keys{"serverurl", "tool", "software", "brand", "plugin", "version", "key",
        "platform", "caption", "server", "config", "port", "language", "pid", "close", "window",
        "remote_debugging_port"};
    // The extra one is the engine option in front, which also shifts every pair by one place in
    // the loop. Checked first so that the loop stays within the list.
    ASSERT_GE(run.arguments.size(), keys.size() + 1);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(run.arguments[i + 1].rfind(keys[i] + "=[", 0), 0u) << run.arguments[i + 1];
    EXPECT_EQ(Pair(run, "serverurl"), c.serverurl);
    EXPECT_EQ(Pair(run, "tool"), "tools/reports");
    EXPECT_EQ(Pair(run, "software"), "archicad");
    EXPECT_EQ(Pair(run, "brand"), c.brandArgument);
    EXPECT_EQ(Pair(run, "plugin"), "1.2.3");
    EXPECT_EQ(Pair(run, "platform"), "linux");
    EXPECT_EQ(Pair(run, "key").size(), 32u);
    EXPECT_EQ(Pair(run, "caption"), "Korvex Tools");
    EXPECT_EQ(Pair(run, "server"), "localhost");
    EXPECT_EQ(Pair(run, "port"), std::to_string(port));
    // The process id is that of the host, here the test itself, not the bridge's own.
    EXPECT_EQ(Pair(run, "pid"), std::to_string(getpid()));
    EXPECT_EQ(Pair(run, "close"), "close");
    EXPECT_EQ(Pair(run, "window"), MainWindowText);
    EXPECT_EQ(Pair(run, "config"), config->Path().string());
    EXPECT_EQ(Pair(run, "language"), c.language);
    EXPECT_EQ(Pair(run, "remote_debugging_port"), c.remoteDebuggingPort);
    // The token is handed over in the environment: every user can read a command line.
    EXPECT_EQ(Pair(run, "token"), "<absent>");
    // An empty or shortened token would fail here, so the handover is proved and not only the
    // absence from the command line.
    EXPECT_EQ(run.token.size(), static_cast<size_t>(AccessTokenList::TokenLength));
    EXPECT_EQ(FlagsOf(run), c.flags);
    EXPECT_EQ(addon->IsTestMode(), c.shiftControl);
    const auto messages = ui->Messages();
    // Switching to the test server is announced with a single message that has no owner window. An
    // ordinary launch must show none.
    if (c.shiftControl) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, L"Going to use test server");
        EXPECT_EQ(messages[0].text, L"Going to use test server");
        EXPECT_EQ(messages[0].owner, nullptr);
    } else {
        EXPECT_TRUE(messages.empty());
    }
}

// A non-empty brand adds the favicon flag, and two of the brands have a server of their own in the
// shared settings. In test mode the test server wins over both the default and the brand's server,
// and testServer wins over default_test_server. A debugging port that is not a number counts as 0,
// and cs-CZ-x is cut to six characters.
INSTANTIATE_TEST_SUITE_P(Cases, BridgeArgumentsTest,
    testing::Values(
        ArgumentCase{"NoBrand", "", "lang=cs", false, "https://web.example", "", "cs", "0", {"clientdownload"}},
        ArgumentCase{"OtherBrandIsLowered", "Xy", "lang=en", false, "https://web.example", "xy", "en", "0",
            {"clientdownload", "favicon"}},
        ArgumentCase{"Velmora", "5a76a076", "lang=de", false, "https://velmora.example/", "5a76a076", "de", "0",
            {"clientdownload", "favicon"}},
        ArgumentCase{"Torva", "69079d55", "lang=sl", false, "https://torva.example/ifc-viewer/", "69079d55", "sl",
            "0", {"clientdownload", "favicon"}},
        ArgumentCase{"LongLanguageIsCut", "", "lang=cs-CZ-x", false, "https://web.example", "", "cs-CZ-", "0",
            {"clientdownload"}},
        ArgumentCase{"DebuggingPort", "", "lang=cs\nremote_debugging_port=9222", false, "https://web.example", "",
            "cs", "9222", {"clientdownload"}},
        ArgumentCase{"DebuggingPortNotANumber", "", "lang=cs\nremote_debugging_port=abc", false,
            "https://web.example", "", "cs", "0", {"clientdownload"}},
        ArgumentCase{"NoClientDownload", "", "lang=cs\nclientdownload=0", false, "https://web.example", "", "cs", "0",
            {}},
        ArgumentCase{"ShiftControlUsesTheTestServer", "", "lang=cs", true, "http://localhost:9999", "", "cs", "0",
            {"testmode", "clientdownload"}},
        ArgumentCase{"ConfiguredTestServer", "5a76a076", "lang=cs\ntestServer=http://localhost:7777", true,
            "http://localhost:7777", "5a76a076", "cs", "0", {"testmode", "clientdownload", "favicon"}}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// The mode must follow the keys at each launch and not stick from the one before.
TEST_F(BridgeLaunchTest, TestModeIsSetAnewAtEveryLaunch)
{
    Start();
    Platform::Keyboard::SetDown(Platform::Keyboard::Shift, true);
    Platform::Keyboard::SetDown(Platform::Keyboard::Control, true);
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("detail"), 0);
    EXPECT_TRUE(addon->IsTestMode());
    // Ends the first bridge, so that the second command starts a new process and leaves a second
    // run to compare.
    addon->CloseCefWindow();
    // Releases both keys before the second launch.
    Platform::Keyboard::Reset();
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("detail"), 0);
    EXPECT_FALSE(addon->IsTestMode());
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(FlagsOf(runs[0]), (std::vector<std::string>{"testmode", "clientdownload"}));
    EXPECT_EQ(FlagsOf(runs[1]), (std::vector<std::string>{"clientdownload"}));
}

TEST_F(BridgeLaunchTest, EachLaunchIssuesAFreshToken)
{
    Start();
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("detail"), 0);
    addon->CloseCefWindow();
    ASSERT_EQ(addon->ExecuteAddonCustomCommand("detail"), 0);
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 2u);
    // Runs are listed in launch order, so the first holds the older token.
    const std::string previous = runs[0].token;
    const std::string current = runs[1].token;
    EXPECT_NE(previous, current);
    // Issuing the new token makes the old one invalid, although it was never withdrawn explicitly
    // here.
    EXPECT_EQ(Cef("IPC_UPDATE", previous, "text/plain", "x").status, 403);
    // Admitted: the command itself has no answer of its own.
    EXPECT_EQ(Cef("IPC_UPDATE", current, "text/plain", "x").status, 500);
}

TEST_F(BridgeLaunchTest, ReportedWindowEndsTheWait)
{
    Start();
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 0);
    // The window is already stored when the command returns, because the launch waits for the
    // bridge to report it.
    EXPECT_EQ(addon->GetAddOnLogic()->GetBridgeWindow(), reinterpret_cast<void*>(4660));
    EXPECT_TRUE(addon->IsAddonRunning());
    EXPECT_NE(Log().find("CAddOnLogic::RunCEFBridgeAppProcess return 0"), std::string::npos);
}

// A reported window of zero counts as no window. The launch keeps waiting, gives up with 12 and
// ends the process, which would otherwise go on without a usable window.
TEST_F(BridgeLaunchTest, WindowZeroWaitsOutTheBudgetAndEndsTheBridge)
{
    // This launch uses up its whole wait, so the waits are scaled before it starts.
    AddonWaits::ScaleForTests(100);
    Script("zerowindow");
    Start();
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 12);
    EXPECT_FALSE(addon->GetAddOnLogic()->IsBridgeRunning());
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ProcessGone(runs[0].pid));
    EXPECT_NE(Log().find("iCEFBridgeWindowHandle == NULL return 12 - TerminateCEFProcess"), std::string::npos);
}

// Gives the same 12 as a wait that runs out, so the log line is what shows that the launch noticed
// the ended process.
TEST_F(BridgeLaunchTest, BridgeThatExitsEarlyFails)
{
    Script("early");
    Start();
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 12);
    EXPECT_NE(Log().find("!CUtils::IsProcessRunning(iCEFBridgeProcessHandle) return 12"), std::string::npos);
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ProcessGone(runs[0].pid));
}

TEST_F(BridgeLaunchTest, MissingProgramShowsTheWarning)
{
    Start();
    // The module path belongs to the whole process. It is put back right after the command, before
    // an assertion could leave the test and pass the wrong path on.
    const std::wstring module = CUtils::GetModuleFilePath();
    // The program is looked for in the module's directory, so a path in a directory without it
    // makes the start fail.
    CUtils::SetModuleFilePath(CUtils::StringUTF8ToWstring((dir.Path() / "empty" / "module.so").string()));
    const int result = addon->ExecuteAddonCommand(Korvec::ECommandDetail);
    CUtils::SetModuleFilePath(module);
    EXPECT_EQ(result, 12);
    const auto messages = ui->Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Without localised texts the generic text stands; with them the system's error.
    const std::string text = CUtils::WstringToStringUTF8(messages[0].text);
    // Which text appears depends on whether localised texts are found, so both forms are accepted.
    // Only the longer one names the program and the system error.
    if (text.find("System Error code [") == std::string::npos) {
        EXPECT_EQ(text, "Error writing to file. Please check permissions or contact IT support.");
    } else {
        EXPECT_NE(text.find("\"" + (dir.Path() / "empty" / "Korvex Tools.exe").string() + "\"\n\n"), std::string::npos);
        EXPECT_NE(text.find("System Error code [2]: No such file or directory\n\n"), std::string::npos) << text;
    }
    EXPECT_TRUE(BridgeRuns().empty());
}

TEST_F(BridgeLaunchTest, NoServerPortIsAnError)
{
    // The second argument leaves the server unstarted, so there is no port to give to the bridge.
    Start("", false);
    try {
        // Calls the launch directly, so that the exception itself can be examined. Reaching the
        // next line means that nothing was thrown.
        addon->GetAddOnLogic()->RunCEFBridgeAppProcess("detail");
        ADD_FAILURE() << "no exception";
    } catch (const KXException& exception) {
        EXPECT_NE(CUtils::WstringToStringUTF8(exception.FormatMsg()).find("Addon server is not running"),
            std::string::npos);
    }
    EXPECT_TRUE(BridgeRuns().empty());
}

TEST_F(BridgeLaunchTest, ReachableServerLetsTheLaunchGoOn)
{
    FunctionHandler ok([](HTTPRequest& request) { request.RespondHttp("ok"); });
    HTTPServer stub("connectivity stub");
    // The route is the path the launch builds from the language en and the tool detail.
    stub.RegisterRequestHandler(ok, L"en/detail");
    const int stubPort = StartOnFreePort(stub);
    ASSERT_NE(stubPort, 0);
    // The stub's port is known only once it runs, so the settings are written after it and still
    // before Start.
    Settings("testconnectivity=1\nlang=en\ndefault_web_server=http://127.0.0.1:" + std::to_string(stubPort));
    Start();
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 0);
    EXPECT_EQ(BridgeRuns().size(), 1u);
    EXPECT_NE(Log().find("CAddOnLogic::RunCEFBridgeAppProcess testconnectivity"), std::string::npos);
    stub.StopServer();
}

TEST_F(BridgeLaunchTest, DeadServerStopsTheLaunch)
{
    // An address where nothing listens, so the connectivity test fails to connect.
    const ClosedLoopbackPort dead;
    Settings("testconnectivity=1\nlang=en\ndefault_web_server=" + dead.Url(""));
    Start();
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 12);
    // The test runs before the process is started, so a failure leaves no bridge to clean up.
    EXPECT_TRUE(BridgeRuns().empty());
    const auto messages = ui->Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string text = CUtils::WstringToStringUTF8(messages[0].text);
    EXPECT_NE(text.find("(Test connectivity failed: "), std::string::npos) << text;
    // The reason stands in brackets at the very end, followed by one line break.
    EXPECT_EQ(text.substr(text.size() - 2), ")\n");
}

// The same kind of dead server stops the launch above. Here it succeeds, because turning off the
// client download skips the connectivity test even though that is switched on.
TEST_F(BridgeLaunchTest, WithoutClientDownloadTheTestNeverRuns)
{
    const ClosedLoopbackPort dead;
    Settings("clientdownload=0\ntestconnectivity=1\ndefault_web_server=" + dead.Url(""));
    Start();
    EXPECT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 0);
    EXPECT_EQ(Log().find("testconnectivity"), std::string::npos);
}

TEST_F(BridgeLaunchTest, NoLogLineHoldsTheTokenOrTheKey)
{
    // The connectivity test connects to the tool's URL, which carries the key.
    HTTPServer stub("connectivity stub");
    // No handler is registered, yet the launch succeeds: the connectivity test asks for an answer,
    // not for a page that exists.
    const int stubPort = StartOnFreePort(stub);
    ASSERT_NE(stubPort, 0);
    Settings("testconnectivity=1\ndefault_web_server=http://127.0.0.1:" + std::to_string(stubPort));
    Start();
    ASSERT_EQ(addon->ExecuteAddonCommand(Korvec::ECommandDetail), 0);
    const auto runs = BridgeRuns();
    ASSERT_EQ(runs.size(), 1u);
    const std::string log = Log();
    // Shows that the launch text was logged with its token masked. Without this, an empty log
    // would pass the searches below.
    EXPECT_NE(log.find("token=[***]"), std::string::npos);
    // An empty text is found in any string, so an empty token would make the next search fail for
    // the wrong reason.
    ASSERT_FALSE(runs[0].token.empty());
    EXPECT_EQ(log.find(runs[0].token), std::string::npos);
    EXPECT_EQ(log.find(Pair(runs[0], "key")), std::string::npos);
    stub.StopServer();
}

} // namespace
} // namespace korvex::test
