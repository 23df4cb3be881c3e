// The update check against the plug-in service: the check-list request, the
// answers it reads, the downloads it starts (newer, older, reverted, refused,
// unverifiable, hostile archives), destinations held by a running runner, and
// the system-wide lock that serialises update runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "Platform/NamedMutex.h"
#include "Platform/Processes.h"
#include "Plugins/PluginManager.h"
#include "Plugins/PluginModule.h"
#include "support/PluginFixture.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"
#include "support/ZipBuilder.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using Module = PluginManager::PluginModule;

// Drives complete update runs against a scripted plug-in service and compares requests, log,
// records and the bytes on disk. A test first places libraries and sets the service's answers,
// then constructs a manager, whose first run starts at once; later runs are started with
// CheckForPluginUpdates. A run scans the folders and, if it gets the system-wide lock, posts the
// check list and downloads what the answer offers. The file-move hook and the scale of the waits
// apply beyond one object, so the fixture's destructor puts both back.
class PluginProcessUpdates : public ::testing::Test {
protected:
    PluginProcessUpdates()
    {
        CKXLogger::ReinitializeForTests();
        // The service is already built when this body runs, so its address can be handed to the
        // add-on here.
        addon.InitAddon(nullptr, "archicad", "", service.Url().c_str(), false);
    }

    ~PluginProcessUpdates() override
    {
        // Null brings back the ordinary move; a hook left in place would lock the files of the
        // next test.
        Module::SetFileMoveForTests(nullptr);
        AddonWaits::ScaleForTests(1);
    }

    // A manager whose first update run has ended.
    std::unique_ptr<PluginManager> Run(bool untested = false)
    {
        auto manager = std::make_unique<PluginManager>(&addon, untested);
        manager->WaitForUpdateRuns();
        return manager;
    }

    // Has to be called before the run that is to read the answer, because constructing a manager
    // already starts one.
    void AnswerCheckList(const std::string& body, int status = 200)
    {
        service.AnswerCheckList({status, "application/json", body, {}});
    }

    // The add-on is declared last and so destroyed first, while the service and the folders still
    // exist.
    ScopedMainThread mainThread;
    PluginFolders folders;
    PluginService service;
    TestAddon addon{false};
};

TEST_F(PluginProcessUpdates, TheCheckListRequest)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    folders.Place(PluginFixture::Unversioned, folders.Shared(), "B");
    AnswerCheckList("{}");
    for (bool untested : {false, true}) {
        // The returned manager is dropped at once; the request remains recorded at the service.
        Run(untested);
        const std::vector<ServiceRequest> requests = service.Requests(L"plugin/check-list");
        ASSERT_FALSE(requests.empty());
        // Requests pile up over both passes, so the last one belongs to this pass.
        const ServiceRequest& request = requests.back();
        EXPECT_EQ(request.method, "POST");
        // Comparing whole maps also fails on an additional parameter. The flag is turned round on
        // its way: untested false is sent as tested_only 1.
        const std::map<std::wstring, std::wstring> query = {{L"platform", L"linux"},
            {L"configuration", addon.GetBrandGuid()}, {L"build_type", addon.GetBuildType()},
            {L"architecture", L"x64"}, {L"addon", addon.GetAddonName()}, {L"software", addon.GetSoftware()},
            {L"tested_only", untested ? L"0" : L"1"}};
        EXPECT_EQ(request.query, query);
        Json::Value body;
        ASSERT_TRUE(Json::Reader().parse(request.body, body));
        // B has no version but is still reported, so the service hears of each listed plug-in.
        EXPECT_EQ(body.getMemberNames(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(body["A"]["name"].asString(), "A");
        EXPECT_EQ(body["A"]["product_version"]["minor"].asInt(), 2);
        EXPECT_EQ(body["A"]["status"].asString(), "not yet started");
    }
}

TEST_F(PluginProcessUpdates, Answers)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    folders.Place(PluginFixture::V100, folders.Shared(), "B");
    // The flag done also serves as the expected upToDate of A. An error can lie in the HTTP
    // status, the JSON type or a code inside a 200 answer. In the last case code 200 is no error,
    // the unknown Z is ignored, and B's number is no usable entry.
    const struct {
        int status;
        std::string body;
        std::string line;
        bool done;
    } cases[] = {
        {500, "", "Failed to check plugin updates, server error: 500", false},
        {200, "not json", "Failed to check plugin updates, unexpected non Json response: not json", false},
        {200, "{\"error\":\"bad\"}", "Failed to check plugin updates, json error: bad", false},
        {200, "{\"code\":403}", "Failed to check plugin updates, json code: 403\n\t{\"code\":403}", false},
        {200, "null", "Failed to check plugin updates, received json is not object: null", false},
        {200, "[1]", "", false},
        {200, "{\"A\":{\"update_available\":false}}", "", true},
        {200, "{\"code\":200,\"A\":{\"update_available\":false},\"Z\":{},\"B\":1}", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        CKXLogger::ReinitializeForTests();
        AnswerCheckList(c.body, c.status);
        const std::unique_ptr<PluginManager> manager = Run();
        EXPECT_EQ(manager->IsUpdateCheckDone(), c.done);
        EXPECT_EQ(manager->FindPlugin(L"A")->upToDate, c.done);
        // No case gives B a proper entry, so B stays unconfirmed even when the run as a whole is
        // done.
        EXPECT_FALSE(manager->FindPlugin(L"B")->upToDate);
        // An empty line means that the case expects no particular message, not that the log must
        // be empty.
        if (!c.line.empty()) {
            EXPECT_NE(PluginLog().find(c.line), std::string::npos) << PluginLog();
        }
        // The service's record covers all cases so far, so one download started by an earlier
        // answer would show here as well.
        EXPECT_TRUE(service.Requests(L"plugin/get").empty());
    }
}

TEST_F(PluginProcessUpdates, Downloads)
{
    const std::string v100 = FixtureBytes(PluginFixture::V100);
    const std::string v130 = FixtureBytes(PluginFixture::V130);
    // In a ZIP archive a symbolic link is an entry made on Unix (host 3) whose upper 16 attribute
    // bits hold the mode 0120777; its data is the link's target. It carries the library's own
    // name, so only its type gives it away.
    RawZipMember link = Member("Plugin_A.dll", "/etc/hostname");
    link.host = 3;
    link.externalAttributes = 0120777u << 16;
    // An empty installed version means that nothing may be installed and that the line must appear
    // in the log. The same 1.0.0 archive occurs twice: it is refused as an update and accepted
    // when the answer marks it as a revert.
    const struct {
        const char* what;
        bool revert;
        ServiceAnswer answer;
        std::string installed;
        std::string line;
    } cases[] = {
        {"a newer version", false, PluginService::Archive(ZipOf({{"Plugin_A.dll", v130}, {"readme.txt", "r"}})), "1.3.0",
            ""},
        {"an older version", false, PluginService::Archive(ZipOf({{"Plugin_A.dll", v100}})), "",
            "Downloaded plugin update is older than present one. 1.0.0 < 1.2.0 A - "},
        {"an older version to revert to", true, PluginService::Archive(ZipOf({{"Plugin_A.dll", v100}})), "1.0.0", ""},
        {"a refusal", false, {200, "application/json", "{\"error\":\"no\"}", {}}, "",
            "Failed to download plugin update: {\"error\":\"no\"}"},
        {"no library", false, PluginService::Archive(ZipOf({{"readme.txt", "r"}})), "",
            "Unable to verify downloaded plugin update: "},
        {"a member outside the folder", false,
            PluginService::Archive(ZipOf({{"../Plugin_A.dll", v130}, {"Plugin_A.dll", v130}})), "",
            "Unable to verify downloaded plugin update: "},
        {"a link", false, PluginService::Archive(BuildZip({link})), "", "Unable to verify downloaded plugin update: "},
        {"a library whose version faults", false,
            PluginService::Archive(ZipOf({{"Plugin_A.dll", FixtureBytes(PluginFixture::VersionFaults)}})), "",
            "Failed to get version of plugin A"},
    };
    const fs::path temporary = CUtils::WstringToStringUTF8(CUtils::GetTempPathKX());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKXLogger::ReinitializeForTests();
        // Each case starts from 1.2.0 again, whatever the case before installed.
        const fs::path listed = folders.Place(PluginFixture::V120, folders.Shared(), "A");
        // Some archives carry this file; removing it keeps one case from starting with what
        // another left. Nothing happens if it is absent.
        fs::remove(folders.Shared() / "readme.txt");
        AnswerCheckList(std::string("{\"A\":{\"update_available\":true,\"is_revert\":") + (c.revert ? "true" : "false") +
            "}}");
        service.AnswerGet(c.answer);
        const std::unique_ptr<PluginManager> manager = Run();
        const PluginManager::PluginPointer record = manager->FindPlugin(L"A");
        if (!c.installed.empty()) {
            EXPECT_EQ(record->productVersion.ToString(), c.installed);
            // The listed file must equal the archive's library byte for byte, not merely report
            // its version.
            EXPECT_EQ(ReadFile(listed), c.installed == "1.3.0" ? v130 : v100);
            EXPECT_FALSE(record->downloadFailed);
        } else {
            EXPECT_EQ(record->productVersion.ToString(), "1.2.0");
            EXPECT_EQ(ReadFile(listed), FixtureBytes(PluginFixture::V120));
            EXPECT_TRUE(record->downloadFailed);
            EXPECT_NE(PluginLog().find(c.line), std::string::npos) << PluginLog();
            // Later downloads of the plug-in are not tried in this process.
            EXPECT_FALSE(record->DownloadPlugin(&addon, false, true));
            EXPECT_NE(PluginLog().find("Download failed previously, not attempting again"), std::string::npos);
        }
        // An older offer is the special case: the download counts as failed, yet the present 1.2.0
        // is newer than what the service has, so the plug-in is still up to date.
        EXPECT_EQ(record->upToDate, !c.installed.empty() || std::string(c.what) == "an older version");
        // A member named "../Plugin_A.dll" would land one level above the folder it is unpacked
        // in, so both the temporary folder and its parent are searched.
        EXPECT_FALSE(fs::exists(temporary.parent_path() / "Plugin_A.dll"));
        EXPECT_FALSE(fs::exists(temporary / "Plugin_A.dll"));
        // Working files and folders begin with plg_ and must be gone after success and failure
        // alike. Searching backwards from position 0 matches only at the start of the name.
        for (const auto& entry : fs::directory_iterator(temporary))
            EXPECT_EQ(entry.path().filename().string().rfind("plg_", 0), std::string::npos) << entry.path();
    }
    // The link's target must still have its content, so nothing was emptied or removed through the
    // link.
    EXPECT_EQ(ReadFile("/etc/hostname").empty(), false);
}

// On this platform a file a runner has loaded can be replaced; the hook makes
// such a destination count as locked while a runner maps it.
bool MoveUnlessMapped(const std::wstring& from, const std::wstring& to)
{
    // Only the file name is compared, so a runner that maps a library of the same name from
    // another folder counts as holding it too.
    const std::string name = CUtils::WstringToStringUTF8(CUtils::GetFileNameFromPath(to));
    if (!Platform::FindProcessesMappingFile(Module::RunnerProgram, name).empty())
        return false;
    return CUtils::RenameFileKX(from, to, true);
}

TEST_F(PluginProcessUpdates, ALockedDestinationEndsTheRunnerHoldingIt)
{
    const fs::path listed = folders.Place(PluginFixture::V120, folders.Shared(), "A");
    // A runner of another add-on holds the listed file.
    Module holder;
    holder.path = WidePath(listed);
    holder.name = L"A";
    holder.StartRunner(nullptr, false);
    // Noted now, because the log line and the check for its end need the number after the runner
    // is gone.
    const long long runner = holder.RunnerId();
    Module::SetFileMoveForTests(MoveUnlessMapped);

    service.AnswerGet(PluginService::Archive(ZipOf({{"Plugin_A.dll", FixtureBytes(PluginFixture::V130)}})));
    AnswerCheckList("{\"A\":{\"update_available\":true}}");
    // The first move is refused while the runner maps the file; once the runner has been ended,
    // the move succeeds within the same run.
    const std::unique_ptr<PluginManager> manager = Run();
    EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(runner); }));
    EXPECT_EQ(ReadFile(listed), FixtureBytes(PluginFixture::V130));
    EXPECT_NE(PluginLog().find("Terminate of process (" + std::to_string(runner) + ") holding updated plugin: Plugin_A.dll => 1"),
        std::string::npos)
        << PluginLog();
    // The reply comes from the library itself, so it proves that a new runner loads 1.3.0.
    EXPECT_NE(manager->ExecutePlugin(L"A", "{}", false).find("1.3.0"), std::string::npos);
}

TEST_F(PluginProcessUpdates, AFileThatStaysLockedIsParkedForTheNextScan)
{
    const fs::path listed = folders.Place(PluginFixture::V120, folders.Shared(), "A");
    service.AnswerGet(PluginService::Archive(ZipOf({{"Plugin_A.dll", FixtureBytes(PluginFixture::V130)}})));
    AnswerCheckList("{\"A\":{\"update_available\":true}}");
    // Refuses each move and moves nothing, so ending runners cannot help and the update has to be
    // parked.
    Module::SetFileMoveForTests([](const std::wstring&, const std::wstring&) { return false; });
    const std::unique_ptr<PluginManager> manager = Run();
    EXPECT_NE(PluginLog().find("Failed to complete plugin update. Destination file \"" + listed.string() +
                  "\" is still locked."),
        std::string::npos)
        << PluginLog();
    // The new library waits beside the listed file, which stays untouched and usable in the
    // meantime.
    EXPECT_EQ(ReadFile(listed.string() + ".update"), FixtureBytes(PluginFixture::V130));
    EXPECT_EQ(ReadFile(listed), FixtureBytes(PluginFixture::V120));

    Module::SetFileMoveForTests(nullptr);
    // The service now offers nothing, so 1.3.0 can only come from the parked file that the scan
    // finds.
    AnswerCheckList("{}");
    // The same manager completes the update in a later run; no restart is needed.
    manager->CheckForPluginUpdates();
    manager->WaitForUpdateRuns();
    EXPECT_EQ(ReadFile(listed), FixtureBytes(PluginFixture::V130));
    EXPECT_FALSE(fs::exists(listed.string() + ".update"));
    EXPECT_EQ(manager->FindPlugin(L"A")->productVersion.ToString(), "1.3.0");
}

TEST_F(PluginProcessUpdates, AnUpdateRunWithoutTheSystemWideLockOnlyScans)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    AnswerCheckList("{\"A\":{\"update_available\":false}}");
    // A second object of the same name keeps the manager out although both live in one process.
    Platform::NamedMutex other(PluginManager::UpdateMutexName);
    ASSERT_TRUE(other.Lock(1000));
    // The lock's wait of 300 s becomes 3 s; the run's join allows that and as
    // much again for the scan, which a loaded machine needs.
    AddonWaits::ScaleForTests(100);
    std::unique_ptr<PluginManager> manager = Run();
    EXPECT_NE(PluginLog().find("Failed to lock global plugin mutex. We won't perform the update"), std::string::npos)
        << PluginLog();
    // The scan does not depend on the lock: the plug-in is listed while the service is not asked
    // at all.
    EXPECT_NE(manager->FindPlugin(L"A"), nullptr);
    EXPECT_FALSE(manager->IsUpdateCheckDone());
    EXPECT_TRUE(service.Requests(L"plugin/check-list").empty());

    other.Unlock();
    manager->CheckForPluginUpdates();
    manager->WaitForUpdateRuns();
    EXPECT_TRUE(manager->IsUpdateCheckDone());
    // Exactly one request in total: the run without the lock sent none, and the one after the
    // unlock sent its own.
    EXPECT_EQ(service.Requests(L"plugin/check-list").size(), 1u);
}

// Another process holds the system-wide lock for `holdMs`; answers once it holds it.
std::unique_ptr<Platform::ChildProcess> HoldUpdateLockElsewhere(int holdMs, std::unique_ptr<Platform::OutputPipe>& output)
{
    // Only used to learn the path of the lock file; it is not locked here.
    Platform::NamedMutex mutex(PluginManager::UpdateMutexName);
    std::unique_ptr<Platform::ChildProcess> holder;
    // These are EXPECT checks because the fatal ASSERT ones cannot be used in a function that
    // returns a value.
    EXPECT_EQ(Platform::OutputPipe::Create(output), 0);
    EXPECT_EQ(Platform::ChildProcess::Start({std::string(KORVEX_TEST_HELPER_DIR) + "/HoldFileLock", mutex.GetPath(),
                                                std::to_string(holdMs)},
                  *output, holder),
        0);
    char buffer[16] = {};
    // Waits up to 10 s for the helper's first output. What it writes does not matter; its arrival
    // tells that the lock is held, so the caller cannot start its run too early.
    EXPECT_GT(output->Read(buffer, sizeof buffer, 10000), 0);
    return holder;
}

TEST_F(PluginProcessUpdates, UpdateRunsOfTwoProcessesTakeTurns)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    AnswerCheckList("{\"A\":{\"update_available\":false}}");
    // The run waits up to 3 s: a holder that lets go after 1 s lets it work.
    AddonWaits::ScaleForTests(100);
    {
        // Declared before the holder and so destroyed after it: the pipe stays open as long as the
        // helper is looked after.
        std::unique_ptr<Platform::OutputPipe> output;
        const std::unique_ptr<Platform::ChildProcess> holder = HoldUpdateLockElsewhere(1000, output);
        // The run begins while the lock is held elsewhere, gets it after about 1 s of its 3 s, and
        // then does its full work.
        const std::unique_ptr<PluginManager> manager = Run();
        EXPECT_TRUE(manager->IsUpdateCheckDone());
        // The lock comes free only as the holder ends.
        EXPECT_TRUE(PluginWaitFor([&] { return holder->ExitCode() == std::optional<int>(0); }, 2000));
    }
    // A holder that keeps the lock longer than the run waits: the run only scans.
    CKXLogger::ReinitializeForTests();
    // The log was just cleared, so the message about the lock expected below can only come from
    // this second run.
    std::unique_ptr<Platform::OutputPipe> output;
    // 6 s exceeds the 3 s the run waits, so it gives up while the helper still holds the lock.
    const std::unique_ptr<Platform::ChildProcess> holder = HoldUpdateLockElsewhere(6000, output);
    const std::unique_ptr<PluginManager> manager = Run();
    EXPECT_FALSE(manager->IsUpdateCheckDone());
    EXPECT_NE(manager->FindPlugin(L"A"), nullptr);
    EXPECT_NE(PluginLog().find("Failed to lock global plugin mutex. We won't perform the update"), std::string::npos);
    // The one request is that of the first run; the second added none.
    EXPECT_EQ(service.Requests(L"plugin/check-list").size(), 1u);
}

} // namespace
} // namespace korvex::test
