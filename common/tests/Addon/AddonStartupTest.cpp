// Construction and start-up of the add-on object: the log archive, the hidden
// window's class and the add-on id by brand, the server's port and route table,
// the identification getters and the machine-identity hash.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <json/reader.h>
#include <json/value.h>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Crypto/MD5.h"
#include "Library/utils.h"
#include "MTUtils/Thread.h"
#include "Platform/ProcessStop.h"
#include "Platform/ScriptedUserInterface.h"
#include "Platform/WindowFocus.h"
#include "Platform/WindowTable.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

// These tests build an add-on inside the test process and check what its constructor, InitAddon
// and InitServer leave behind. A test first plants its input (log files, attributes, a machine
// identifier), then constructs or initialises a TestAddon, then reads the getters, the log folder
// or the server's index page. The fixture supplies the main thread and a scripted user interface
// whose messages can be read back. Md5Hex computes the expected machine hash independently of the
// add-on. The last test covers the wait limits, which are shared by the process and must be set
// back.
std::string Md5Hex(const std::string& text)
{
    MD5 digest;
    digest.Update(text.data(), static_cast<unsigned int>(text.size()));
    digest.Finalize();
    return digest.HexDigest();
}

// A listening socket on 127.0.0.1 that holds its port; -1 when the port is taken.
int HoldPort(int port)
{
    // The caller owns the returned descriptor and must close it. While it is open, the port counts
    // as taken for a server that tries to bind it.
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // listen runs only if bind succeeded. Either failure closes the socket here, so a failed probe
    // leaves no descriptor behind.
    if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(descriptor, 1) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

class AddonStartupTest : public ::testing::Test {
protected:
    // What the tests planted in the module's log folder, and the logs of their
    // add-ons, go with them: the tests after them share the process's data folder.
    ~AddonStartupTest() override
    {
        // The error_code overload keeps remove_all from throwing out of a destructor, and a folder
        // that was never made is no error. A test's own TestAddon is a local of the test body, so
        // it is already destroyed when this runs.
        std::error_code ignored;
        std::filesystem::remove_all(Logs(), ignored);
    }

    static std::filesystem::path Logs()
    {
        // The path is program data folder, module id, then Logs. The wide text becomes UTF-8
        // before it is used as a path.
        const std::wstring module = CUtils::GetProgramDataKorvexPath() + L"/" + CUtils::GetModuleId(false);
        return std::filesystem::path(CUtils::WstringToStringUTF8(module)) / "Logs";
    }

    ScopedMainThread mainThread;
    // Shared with scopedUi, so a test can still read the messages through this pointer. It must
    // stay declared before scopedUi, which is initialised from it.
    std::shared_ptr<Platform::ScriptedUserInterface> ui = std::make_shared<Platform::ScriptedUserInterface>();
    Platform::ScopedUserInterface scopedUi{ui};
};

TEST_F(AddonStartupTest, ConstructionArchivesTheLogsOfTheModule)
{
    const std::filesystem::path logs = Logs();
    std::filesystem::create_directories(logs);
    WriteFile(logs / "old.log", "old");
    WriteFile(logs / "older.log.1", "older");
    WriteFile(logs / "notes.txt", "notes");
    // The constructor alone does the archiving: the files must exist before this line, and no
    // InitAddon follows.
    TestAddon addon;
    EXPECT_FALSE(std::filesystem::exists(logs / "old.log"));
    EXPECT_FALSE(std::filesystem::exists(logs / "older.log.1"));
    EXPECT_EQ(ReadFile(logs / "archive" / "old.log"), "old");
    EXPECT_EQ(ReadFile(logs / "archive" / "older.log.1"), "older");
    // Files ending in .log or .log.1 move with their content, while a file of another type stays
    // where it was.
    EXPECT_TRUE(std::filesystem::exists(logs / "notes.txt"));
}

TEST_F(AddonStartupTest, TheLogsOfOtherRunningHostsAreNotArchived)
{
    const std::filesystem::path logs = Logs();
    // The child exists only to yield a process id that no longer runs. It leaves through _exit, so
    // it runs none of the exit handlers and flushes none of the buffers it inherited from the
    // test.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    // Until it is reaped, an ended child still occupies its process id and could pass for a
    // running host.
    waitpid(ended, nullptr, 0);
    // The owner's process id stands between the last underscore and the extension. The parent
    // process serves as the other running host, since it outlives the test.
    const auto name = [](long long pid) { return "KorvexTools.apx_01_02_03_04_" + std::to_string(pid) + ".log"; };
    WriteFile(logs / name(getppid()), "another host still writes this");
    WriteFile(logs / name(getpid()), "this process's own");
    WriteFile(logs / name(ended), "an ended host's");
    TestAddon addon;
    EXPECT_EQ(ReadFile(logs / name(getppid())), "another host still writes this");
    EXPECT_FALSE(std::filesystem::exists(logs / "archive" / name(getppid())));
    // This process is running too, yet its log is archived: a file under its own id can only be
    // left over from before this add-on was constructed.
    EXPECT_EQ(ReadFile(logs / "archive" / name(getpid())), "this process's own");
    EXPECT_EQ(ReadFile(logs / "archive" / name(ended)), "an ended host's");
}

TEST_F(AddonStartupTest, TheBrandNamesTheWindowClassAndTheAddonId)
{
    struct Case {
        const char* brand;
        std::string windowClass;
        std::string addonId;
        std::wstring brandGuid;
    };
    // A null brand and an empty one give the same defaults. A real brand replaces the window class
    // as it stands, is appended to the add-on id after an underscore, and is lowercased for the
    // brand GUID: Xy gives Xy, Korvex Tools_Xy and xy.
    const Case cases[] = {
        {"", "Korvex CEF", "Korvex Tools", L""},
        {nullptr, "Korvex CEF", "Korvex Tools", L""},
        {"Xy", "Xy", "Korvex Tools_Xy", L"xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        // A new add-on for each row, so that no brand carries over to the next.
        TestAddon addon;
        addon.InitAddon(nullptr, nullptr, c.brand, nullptr, false);
        EXPECT_EQ(addon.GetWindowClassName(), c.windowClass);
        EXPECT_EQ(addon.GetAddonId(), c.addonId);
        EXPECT_EQ(addon.GetBrandGuid(), c.brandGuid);
        // InitAddon got null as its second argument, so this is the value used when no software is
        // named.
        EXPECT_EQ(addon.GetSoftware(), L"archicad");
        EXPECT_TRUE(addon.IsCurrentThreadMain());
        EXPECT_EQ(Platform::WindowTable::FindTopLevelByCaption(c.windowClass), Platform::NoWindow)
            << "the hidden window is message-only";
    }
}

TEST_F(AddonStartupTest, IdentificationGetters)
{
    TestAddon addon;
    addon.InitAddon(nullptr, "archicad", "", "https://tools.example", false);
    EXPECT_EQ(addon.GetAddOnVersion(), L"1.2.3");
    EXPECT_EQ(addon.GetAddonAssembmlyDate(), "2026-12-12");
    EXPECT_EQ(addon.GetAddonName(), L"Korvex Tools");
    EXPECT_EQ(AddonBase::GetApplicationVersion(), L"unknown");
    EXPECT_EQ(addon.GetBuildType(), L"release");
    // The address was passed without a trailing slash. The getter adds one, and the plug-in
    // address is built on the result.
    EXPECT_EQ(addon.GetServerUrl(), L"https://tools.example/");
    EXPECT_EQ(addon.GetPluginServerUrl(), L"https://tools.example/plugin/");
    // InitAddon alone does not make the add-on count as running.
    EXPECT_FALSE(addon.IsAddonRunning());
    EXPECT_FALSE(addon.IsTestMode());
}

TEST_F(AddonStartupTest, TheProjectIsFocusedWhileTheHostMainWindowIsInFront)
{
    const Platform::WindowHandle mainWindow = Platform::WindowTable::CreateTopLevelWindow("HostMain", "Host");
    const Platform::WindowHandle palette = Platform::WindowTable::CreateTopLevelWindow("HostPalette", "Palette");
    TestAddon addon;
    // InitAddon takes the host's main window as a pointer, so the integer handle is widened to
    // pointer size before the cast.
    addon.InitAddon(reinterpret_cast<void*>(static_cast<std::uintptr_t>(mainWindow)), "archicad", "", nullptr, false);
    // Only the main window itself counts. The palette is a window of the same process and still
    // gives false, as do a window of another process and no window at all.
    const std::pair<Platform::WindowHandle, bool> cases[] = {
        {mainWindow, true},
        {palette, false},
        {Platform::WindowFocus::OtherProcessWindow, false},
        {Platform::NoWindow, false},
    };
    for (const auto& [front, focused] : cases) {
        Platform::WindowFocus::SetForeground(front);
        EXPECT_EQ(addon.IsProjectFocused(), focused) << front;
    }
    // The windows were made through static calls and the fixture does not know them, so the test
    // removes them itself.
    Platform::WindowTable::Destroy(mainWindow);
    Platform::WindowTable::Destroy(palette);
}

TEST_F(AddonStartupTest, ServesOnTheFirstFreePortAndListsFileAttributeAndElementRoutesInOrder)
{
    // Two taken ports at the start of the range.
    int first = 0;
    int held[2] = {-1, -1};
    // Looks for two neighbouring free ports. The start depends on the process id, so test
    // processes running side by side tend to begin apart: id 1000 gives 13000 % 25000, so base
    // 43000. A failed pair is released at the top of the next round, and the loop ends only when
    // the second port is held, which implies the first is too.
    for (int base = 30000 + static_cast<int>((getpid() * 13) % 25000); held[1] < 0; base += 3) {
        if (held[0] >= 0)
            close(held[0]);
        held[0] = HoldPort(base);
        held[1] = held[0] >= 0 ? HoldPort(base + 1) : -1;
        // The step adds 3 once more before the loop ends and base goes out of scope, so the held
        // start is kept here.
        first = base;
    }
    TestAddon addon;
    // Explains why the expected element routes below have no slab.
    addon.LeaveOutElementKinds({EElementSlab});
    Json::Value attribute;
    attribute["id"] = "1";
    Json::Value attributes;
    // append turns the empty value into an array with one entry. Json::Value sorts its keys by
    // name, which puts building_material first, while the routes list fill first: their order does
    // not come from this object.
    attributes["fill"].append(attribute);
    attributes["building_material"].append(attribute);
    addon.GiveAttributes(attributes);
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    addon.InitServer(first, 10);
    const std::vector<int> ports = addon.GetPorts();
    // Released before the first ASSERT, which would return from the test and leave them open.
    close(held[0]);
    close(held[1]);
    ASSERT_EQ(ports.size(), 1u);
    // With first at 43000, ports 43000 and 43001 are held, so 43002 is the earliest possible.
    // Another process may hold that one, hence no exact value.
    EXPECT_GE(ports[0], first + 2);

    addon.SetTestMode(true);
    const HttpResponse index = Exchange(ports[0], "GET /?format=json HTTP/1.1\r\nHost: localhost\r\n\r\n");
    ASSERT_EQ(index.status, 200);
    Json::Value page;
    std::istringstream(index.body) >> page;
    std::vector<std::string> routes;
    for (const Json::Value& route : page["handlers"])
        routes.push_back(route.asString());
    // The file handler's routes, then the attribute routes, then the element routes.
    const auto fileRoutes = std::find(routes.begin(), routes.end(), "download");
    ASSERT_NE(fileRoutes, routes.end());
    // Positions count from the download route, so routes registered ahead of it do not matter.
    // Three file routes and two attribute routes make 5, and twelve element routes bring the next
    // one to 17.
    EXPECT_EQ(std::vector<std::string>(fileRoutes, fileRoutes + 5),
        (std::vector<std::string>{"download", "process", "process-file", "attribute/fill/(id)",
            "attribute/building_material/(id)"}));
    const std::vector<std::string> elementRoutes(fileRoutes + 5, fileRoutes + 17);
    // Only the wall route offers delete.
    const std::vector<std::string> expected = {
        "element/wall/(id)[list,get,modify,create,delete]",
        "element/door/(id)[list,get,modify,create]",
        "element/window/(id)[list,get,modify,create]",
        "element/column/(id)[list,get,modify,create]",
        "element/beam/(id)[list,get,modify,create]",
        "element/roof/(id)[list,get,modify,create]",
        "element/shell/(id)[list,get,modify,create]",
        "element/skylight/(id)[list,get,modify,create]",
        "element/lamp/(id)[list,get,modify,create]",
        "element/object/(id)[list,get,modify,create]",
        "element/opening/(id)[list,get,modify,create]",
        "element/zone/(id)[list,get,modify,create]",
    };
    EXPECT_EQ(elementRoutes, expected);
    // Index 17 may be read only if the list goes on past the element routes.
    ASSERT_LT(fileRoutes + 17, routes.end());
    EXPECT_EQ(fileRoutes[17], "project_data");
    EXPECT_EQ(addon.SlotCalls(), (std::vector<std::string>{"InitElementHandler", "InitAdditionalHandlers"}));
}

TEST_F(AddonStartupTest, TheUIDHashIsTheDigestOfTheMachineIdentifierFromOneWorker)
{
    TestAddon addon;
    addon.PlantMachineIdentifier("User:anna ProductID:00330-80000 board 42");
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    // launch::async forces a second thread, so two callers may ask at the same time. Both must get
    // the same hash from a single read of the identifier.
    auto other = std::async(std::launch::async, [&]() { return addon.GetUIDHash(); });
    const std::wstring hash = addon.GetUIDHash();
    EXPECT_EQ(other.get(), hash);
    EXPECT_EQ(CUtils::WstringToStringUTF8(hash), Md5Hex("User:anna ProductID:00330-80000 board 42"));
    EXPECT_EQ(addon.MachineIdentifierReads(), 1);
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(AddonStartupTest, AnEmptyMachineIdentifierWarnsOnceAndKeepsTheDigest)
{
    TestAddon addon;
    addon.PlantMachineIdentifier("");
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    EXPECT_EQ(addon.GetUIDHash(), L"d41d8cd98f00b204e9800998ecf8427e");
    // The second call must return the same text without reading the identifier or showing the
    // message again, so both counts below stay at 1.
    EXPECT_EQ(addon.GetUIDHash(), L"d41d8cd98f00b204e9800998ecf8427e");
    const std::vector<Platform::MessageBoxRequest> shown = ui->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"Error: GUID failure");
    EXPECT_EQ(addon.MachineIdentifierReads(), 1);
}

TEST_F(AddonStartupTest, AUIDHashWaitEndsWhenTheServicesStop)
{
    TestAddon addon;
    addon.StopConcurrentServices();
    // No worker starts once stopping began; the wait answers at once, empty.
    EXPECT_EQ(addon.GetUIDHash(), L"");
    EXPECT_EQ(addon.MachineIdentifierReads(), 0);
}

// A stop of the thread that waits for the hash ends its wait within a fraction
// of a second, as the services' stop does, while the worker goes on (it reads a
// machine fact that does not answer): on the host's main thread the stop is the
// process's, begun by another thread (korvex-host's signal watch); on a worker it
// is the worker's own. The hash stays empty, as after the wait's budget of 35 s.
TEST_F(AddonStartupTest, AUIDHashWaitEndsWhenTheWaitingThreadIsAskedToStop)
{
    using std::chrono::milliseconds;
    // Sets both bounds on the measured time: at least 300 ms and under 1300 ms, far below the full
    // 35 s.
    constexpr milliseconds StopAfter(300);
    struct Case {
        const char* thread;
        // Runs the wait on the case's thread and asks that thread to stop after StopAfter.
        std::function<void(std::function<void()> wait)> runAndStop;
    };
    const Case cases[] = {
        {"the host's main thread", [&](std::function<void()> wait) {
             // The stop is state of the whole process: cleared first so an older one cannot end
             // the wait early, and cleared afterwards so later tests do not see it.
             Platform::ProcessStop::Reset();
             std::thread stopper([&]() {
                 std::this_thread::sleep_for(StopAfter);
                 Platform::ProcessStop::Begin();
             });
             wait();
             // Joined before the reset; otherwise a late Begin could land after it and leave the
             // process stopping.
             stopper.join();
             Platform::ProcessStop::Reset();
         }},
        {"a worker", [&](std::function<void()> wait) {
             // The thread takes a plain function and a void pointer, so the body travels as the
             // address of wait. That parameter lives in this call, so Join must come before the
             // return.
             MTUtils::Thread worker([](void* body) { (*static_cast<std::function<void()>*>(body))(); }, &wait, true);
             std::this_thread::sleep_for(StopAfter);
             worker.Kill();
             worker.Join();
         }},
    };
    TestAddon addon;
    // Held before InitAddon, so the worker cannot finish in either row and only a stop can end the
    // wait.
    addon.HoldMachineIdentifier(true);
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.thread);
        // A value the add-on does not return, so a wait that never ran cannot pass for an empty
        // hash.
        std::wstring hash = L"not asked";
        // Taken before the stopping side starts its sleep, so a wait ended by the stop measures at
        // least StopAfter.
        const auto started = std::chrono::steady_clock::now();
        auto took = milliseconds(0);
        row.runAndStop([&]() {
            hash = addon.GetUIDHash();
            took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
        });
        EXPECT_EQ(hash, L"");
        EXPECT_GE(took, StopAfter) << "the wait ended before the stop";
        EXPECT_LT(took, StopAfter + milliseconds(1000)) << "the wait went on after the stop";
    }
    addon.HoldMachineIdentifier(false);
    EXPECT_EQ(CUtils::WstringToStringUTF8(addon.GetUIDHash()), Md5Hex("User:testProductID:test"))
        << "the worker's hash once it has read the identifier";
    // One worker served both stopped waits and this last call; neither stop made the add-on read
    // again.
    EXPECT_EQ(addon.MachineIdentifierReads(), 1);
}

TEST(AddonWaitsTest, TestsMayScaleEveryLimitedWaitDown)
{
    const AddonWaits release = AddonWaits::Current();
    EXPECT_EQ(release.mainThreadSend, 0);
    EXPECT_EQ(release.uidHash, 35000);
    EXPECT_EQ(release.bridgeWindow, 300000);
    EXPECT_EQ(release.bridgeExit, 3000);
    EXPECT_EQ(release.ipcListen, 10000);
    EXPECT_EQ(release.listenAndEvent, 30000);
    EXPECT_EQ(release.pluginLock, 300000);
    EXPECT_EQ(release.runnerStart, 31000);
    EXPECT_EQ(release.items, 900000);
    EXPECT_EQ(release.threadJoin, 300000);
    EXPECT_EQ(release.pluginCheck, 10000);
    EXPECT_EQ(release.download, 1800000);
    AddonWaits::ScaleForTests(1000);
    const AddonWaits scaled = AddonWaits::Current();
    // The factor applies to the release values, not to the ones already scaled: 10000 / 4 gives
    // 2500 even after the factor 1000.
    AddonWaits::ScaleForTests(4);
    const AddonWaits quarter = AddonWaits::Current();
    // Restored before the checks, since the factor holds for the whole process.
    AddonWaits::ScaleForTests(1);
    EXPECT_EQ(scaled.mainThreadSend, 0) << "no limit stays no limit";
    EXPECT_EQ(scaled.uidHash, 35);
    EXPECT_EQ(scaled.bridgeExit, 3);
    EXPECT_EQ(scaled.download, 1800);
    // 10000 / 1000 would be 10 ms, so the lower bound of 2000 applies; the 2500 of the factor 4
    // lies above it and stays.
    EXPECT_EQ(scaled.pluginCheck, 2000) << "a plug-in check still has time to start its program";
    EXPECT_EQ(quarter.pluginCheck, 2500);
    EXPECT_EQ(scaled.serviceQuery, 2000) << "a loopback query still has time on a loaded machine";
    EXPECT_EQ(AddonWaits::Current().uidHash, 35000);
}

} // namespace
} // namespace korvex::test
