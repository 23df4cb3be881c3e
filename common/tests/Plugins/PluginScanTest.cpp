// The plug-in list: the module folder and the shared plug-in folder, the files a
// scan leaves out, versions and revisions, parked updates, libraries from
// folders others may write, and the plug-in routes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <json/value.h>

#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "Plugins/PluginCheckProtocol.h"
#include "Plugins/PluginLibraryCheck.h"
#include "Plugins/PluginManager.h"
#include "Plugins/PluginModule.h"
#include "support/IgnoredChildSignals.h"
#include "support/LoopbackHttp.h"
#include "support/PluginFixture.h"
#include "support/ProcessState.h"
#include "support/ScopedMainThread.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// Scans real fixture libraries placed in a module folder and a shared folder, then checks the
// list, the files left on disk and the log. Folders have to be filled before a manager is
// constructed, because construction starts the update run that does the scanning; Scan waits for
// that run and returns the statuses keyed by plug-in name. The log outlives a single scan, so
// table cases that read it reinitialise the logger first. The route tests derive from the same
// fixture and reach the list through an add-on's HTTP server instead.
class PluginScan : public ::testing::Test {
protected:
    // Members are built before this body runs, so the logger is reinitialised with the folders
    // already in place.
    PluginScan() { CKXLogger::ReinitializeForTests(); }

    // A manager without add-on: its update run scans and asks nobody.
    Json::Value Scan()
    {
        PluginManager manager(nullptr, false);
        // The run works in the background; reading the statuses without this wait could catch the
        // list before the scan has filled it.
        manager.WaitForUpdateRuns();
        Json::Value statuses;
        manager.GetStatuses(statuses);
        return statuses;
    }

    // Joins three numbers and leaves out any further member. A missing version reads as JSON null,
    // whose asInt is 0, so "0.0.0" does not tell an absent version from a zero one.
    static std::string Version(const Json::Value& status, const char* member = "product_version")
    {
        const Json::Value& v = status[member];
        return std::to_string(v["major"].asInt()) + "." + std::to_string(v["minor"].asInt()) + "." +
            std::to_string(v["build"].asInt());
    }

    PluginFolders folders;
};

// One scan covers precedence and exclusion together. A exists in both folders with different
// versions, 1.2.0 and 1.3.0, so the version reported shows which file was taken.
TEST_F(PluginScan, TheModuleFolderWinsAndOtherFilesAreLeftOut)
{
    const fs::path moduleA = folders.Place(PluginFixture::V120, folders.Module(), "A");
    folders.Place(PluginFixture::V130, folders.Shared(), "A");
    const fs::path sharedB = folders.Place(PluginFixture::Unversioned, folders.Shared(), "B");
    // C and D hold a good library under a wrong extension, and Other.dll lacks the Plugin_ prefix:
    // these are left out by name. E has a fitting name and is left out for its content.
    folders.PlaceAs(PluginFixture::V100, folders.Shared() / "Plugin_C.log");
    folders.PlaceAs(PluginFixture::V100, folders.Shared() / "Plugin_D.zip");
    folders.Place(PluginFixture::NoExecute, folders.Shared(), "E");
    folders.PlaceAs(PluginFixture::V100, folders.Shared() / "Other.dll");

    const Json::Value statuses = Scan();
    // Comparing the whole sorted name list also proves that C, D, E and Other are absent.
    EXPECT_EQ(statuses.getMemberNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(statuses["A"]["file"].asString(), moduleA.string());
    EXPECT_EQ(Version(statuses["A"]), "1.2.0");
    EXPECT_EQ(Version(statuses["A"], "file_version"), "1.2.0");
    EXPECT_EQ(statuses["A"]["revision"].asString(), "r120");
    EXPECT_EQ(statuses["A"]["status"].asString(), "not yet started");
    EXPECT_TRUE(statuses["A"]["hello"].isNull());
    EXPECT_EQ(statuses["B"]["file"].asString(), sharedB.string());
    EXPECT_EQ(Version(statuses["B"]), "0.0.0");
    // The member must be missing altogether; an empty revision string would fail here.
    EXPECT_FALSE(statuses["B"].isMember("revision"));

    const std::string log = PluginLog();
    EXPECT_NE(log.find("Plugin available A 1.2.0 file " + moduleA.string()), std::string::npos) << log;
    EXPECT_NE(log.find("Shared plugin available B 0.0.0 file " + sharedB.string()), std::string::npos) << log;
    // The hidden shared copy of A must not be announced either, or the log would name a file that
    // is not in use.
    EXPECT_EQ(log.find("Shared plugin available A"), std::string::npos) << log;
}

TEST_F(PluginScan, ParkedUpdates)
{
    // The listed file is 1.2.0 in each case. Only a parked 1.3.0 wins; 1.0.0 and an equal 1.2.0
    // both count as obsolete, and a library that cannot tell its version is treated like an old
    // one.
    const struct {
        const char* what;
        PluginFixture parked;
        std::string version;
        const char* line;
    } cases[] = {
        {"a newer one replaces the listed file", PluginFixture::V130, "1.3.0", "Completed previous plugin update: "},
        {"an older one is removed", PluginFixture::V100, "1.2.0", "Removed obsolette plugin update: "},
        {"the same version is removed", PluginFixture::V120, "1.2.0", "Removed obsolette plugin update: "},
        {"one whose version faults is removed", PluginFixture::VersionFaults, "1.2.0",
            "Removed obsolette plugin update: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKXLogger::ReinitializeForTests();
        // Placed anew for each case, since the first case leaves 1.3.0 under this name.
        const fs::path listed = folders.Place(PluginFixture::V120, folders.Shared(), "A");
        const fs::path parked = folders.PlaceAs(c.parked, listed.string() + ".update");
        const Json::Value statuses = Scan();
        EXPECT_EQ(statuses.getMemberNames(), (std::vector<std::string>{"A"}));
        EXPECT_EQ(Version(statuses["A"]), c.version);
        EXPECT_FALSE(fs::exists(parked));
        // The bytes show that the file itself was exchanged or kept, which the reported version
        // alone would not prove.
        EXPECT_EQ(ReadFile(listed), FixtureBytes(c.version == "1.3.0" ? PluginFixture::V130 : PluginFixture::V120));
        EXPECT_NE(PluginLog().find(c.line), std::string::npos) << PluginLog();
    }
}

// Every wait divided by the divisor while it lives.
struct ScaledWaits {
    explicit ScaledWaits(int divisor) { AddonWaits::ScaleForTests(divisor); }
    // Runs on early returns from failed assertions too, so that a shortened wait cannot leak into
    // the next test.
    ~ScaledWaits() { AddonWaits::ScaleForTests(1); }
};

TEST_F(PluginScan, LibrariesThatFaultOrHangAreLeftOutAndTheGoodOneIsListed)
{
    // The divisor and the 2500 ms in the expected log line below belong together: changing one
    // means changing the other.
    const ScaledWaits waits(4); // a check that hangs is ended after 2.5 s
    folders.Place(PluginFixture::V120, folders.Shared(), "Good");
    const fs::path faulting = folders.Place(PluginFixture::VersionFaults, folders.Shared(), "Faulting");
    // The hanging library sits in the module folder and Good in the shared one, so trouble in one
    // folder must not cost the other its plug-in.
    const fs::path hanging = folders.Place(PluginFixture::VersionHangs, folders.Module(), "Hanging");
    const fs::path loading = folders.Place(PluginFixture::LoadFaults, folders.Shared(), "Loading");

    const Json::Value statuses = Scan();
    EXPECT_EQ(statuses.getMemberNames(), std::vector<std::string>{"Good"});
    EXPECT_EQ(Version(statuses["Good"]), "1.2.0");
    EXPECT_EQ(statuses["Good"]["revision"].asString(), "r120");
    const std::string log = PluginLog();
    // A library that fails while telling its version leaves two lines, one naming the plug-in and
    // one naming how the check ended. One that fails on loading is reported by its path.
    for (const std::string& line : {std::string("Failed to get version of plugin Faulting"),
             "The check of plugin library " + faulting.string() + " ended by signal " + std::to_string(SIGSEGV),
             std::string("Failed to get version of plugin Hanging"),
             "The check of plugin library " + hanging.string() + " did not end within 2500 ms and was ended",
             "Failed to CheckPlugin of plugin " + loading.string()})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(PluginScan, InAHostThatIgnoresChildSignalsTheChecksStillTell)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "Good");
    folders.Place(PluginFixture::VersionFaults, folders.Shared(), "Faulting");
    // With SIGCHLD ignored the kernel reaps children itself and waiting for them yields no status,
    // so the verdict on a library has to reach the scan by another way.
    const IgnoredChildSignals reaped; // no exit status can be collected
    const Json::Value statuses = Scan();
    EXPECT_EQ(statuses.getMemberNames(), std::vector<std::string>{"Good"});
    EXPECT_EQ(Version(statuses["Good"]), "1.2.0");
}

// The check program at another path while it lives.
struct ScopedCheckProgram {
    explicit ScopedCheckProgram(const fs::path& program)
    {
        PluginLibraryCheck::SetProgramPathForTests(WidePath(program));
    }
    // Ends the override with the scope of one case, so the scan after the loop runs with the usual
    // program.
    ~ScopedCheckProgram() { PluginLibraryCheck::SetProgramPathForTests(L""); }
};

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Continues behind each match, so overlaps are not counted: "aa" in "aaaa" is found at 0 and
    // 2, giving 2. The part must not be empty, because the search would then never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST_F(PluginScan, WithoutACheckProgramThatStartsEveryPluginIsLeftOutWithOneLine)
{
    folders.Place(PluginFixture::V120, folders.Module(), "A");
    folders.Place(PluginFixture::V120, folders.Shared(), "B");
    const fs::path listed = folders.Place(PluginFixture::V120, folders.Shared(), "C");
    const fs::path parked = folders.PlaceAs(PluginFixture::V130, listed.string() + ".update");
    const TempDir programs{"korvex-check-program"};
    const fs::path forbidden = programs.Path() / "korvex-plugin-check";
    WriteFile(forbidden, "#!/bin/sh\nexit 0\n");
    // The script exists but has no execute bit, which makes starting it fail even for root; that
    // separates this case from the missing file.
    chmod(forbidden.c_str(), 0644);
    const struct {
        const char* what;
        fs::path program;
        const char* why;
    } cases[] = {
        {"a missing program", programs.Path() / "missing", "No such file or directory"},
        {"a program that may not be run", forbidden, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKXLogger::ReinitializeForTests();
        const ScopedCheckProgram program(c.program);
        EXPECT_EQ(Scan().getMemberNames(), std::vector<std::string>{});
        const std::string log = PluginLog();
        // Three libraries in two folders would each need the program, yet the failure is to be
        // told once per scan, not once per library.
        EXPECT_EQ(Occurrences(log, "The plugin check program " + c.program.string() + " could not be started (" +
                      c.why + "): plugin libraries cannot be checked and are left out"),
            1u)
            << log;
        // The shorter text catches a second line about the program that gives another reason or
        // wording.
        EXPECT_EQ(Occurrences(log, "plugin check program"), 1u) << log;
        EXPECT_EQ(log.find("Failed to CheckPlugin"), std::string::npos) << log;
        // Without a check nobody can tell whether the parked file is newer or broken, so it must
        // be neither installed nor removed.
        EXPECT_TRUE(fs::exists(parked));
    }
    // With the program in its place again every plug-in is listed and the parked update completed.
    const Json::Value statuses = Scan();
    EXPECT_EQ(statuses.getMemberNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Version(statuses["C"]), "1.3.0");
}

// Libraries that hang while they load, each checked in turn: the manager's stop
// ends the check under way at once (not by its time limit), its program ended
// and collected, and no further check starts.
TEST_F(PluginScan, StoppingEndsTheCheckUnderWayAndStartsNoOther)
{
    // Several hanging libraries are needed: with just one, the test could not show that no further
    // check starts after the stop.
    for (int i = 0; i < 6; ++i)
        folders.Place(PluginFixture::LoadHangs, folders.Shared(), "Hanging" + std::to_string(i));
    // Scan is not used here because it would wait for the run to end by itself.
    PluginManager manager(nullptr, false);
    // The stop must meet a running check, so the test first waits until the check program appears
    // among its own child processes.
    ASSERT_TRUE(PluginWaitFor([] { return !OwnChildrenNamed(PluginCheckProtocol::ProgramName).empty(); }, 60000));
    const auto start = std::chrono::steady_clock::now();
    manager.StopUpdates();
    const long long took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("the stop ended the scan after %lld ms\n", took);
    // Half the time limit is the dividing line: a check ended by its own limit would take about
    // the whole of it.
    EXPECT_LT(took, AddonWaits::Current().pluginCheck / 2) << "the check's time limit ended it, not the stop";
    // A child that has ended but was not collected would still be found here, so an empty result
    // requires both.
    EXPECT_TRUE(OwnChildrenNamed(PluginCheckProtocol::ProgramName).empty()) << "a check program left, or uncollected";
    const std::string log = PluginLog();
    // Each check that is ended early leaves such a line, so exactly one means that the other
    // libraries were not begun.
    EXPECT_EQ(Occurrences(log, "The check of plugin library"), 1u) << log;
    EXPECT_NE(log.find("was ended: stopping"), std::string::npos) << log;
    // Being stopped says nothing about the library, so it must not be logged as a library that
    // failed its check.
    EXPECT_EQ(log.find("Failed to CheckPlugin"), std::string::npos) << log;
}

TEST_F(PluginScan, AParkedFileWithoutItsPluginIsNoPlugin)
{
    // The name is that of a parked update, but no Plugin_A.dll lies beside it to be replaced.
    folders.PlaceAs(PluginFixture::V130, folders.Shared() / "Plugin_A.dll.update");
    EXPECT_EQ(Scan().getMemberNames(), std::vector<std::string>{});
}

TEST_F(PluginScan, LibrariesOthersMayHaveWrittenAreNotLoaded)
{
    const fs::path file = folders.Place(PluginFixture::V120, folders.Shared(), "A");
    // Each case breaks a single condition and then restores it. The second scan lists A again,
    // which shows that the broken condition alone kept it out.
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
    } cases[] = {
        {"a group-writable folder", [&] { chmod(folders.Shared().c_str(), 0770); },
            [&] { chmod(folders.Shared().c_str(), 0700); }},
        {"a file others may write", [&] { chmod(file.c_str(), 0646); }, [&] { chmod(file.c_str(), 0644); }},
        {"a file of another owner", [&] { ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0); },
            [&] { ASSERT_EQ(chown(file.c_str(), getuid(), getgid()), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The label doubles as the key for skipping, so renaming the case means changing this text
        // too.
        if (getuid() != 0 && std::string(c.what) == "a file of another owner")
            continue; // only root may give a file away
        CKXLogger::ReinitializeForTests();
        c.spoil();
        EXPECT_EQ(Scan().getMemberNames(), std::vector<std::string>{});
        EXPECT_NE(PluginLog().find("left out"), std::string::npos) << PluginLog();
        c.mend();
        EXPECT_EQ(Scan().getMemberNames(), std::vector<std::string>{"A"});
    }
}

TEST_F(PluginScan, ALibraryOutsideThePluginFoldersIsRefused)
{
    // The folder lies below the module folder, so the refusal shows that a library must be
    // directly in a plug-in folder, not merely somewhere beneath it.
    const fs::path elsewhere = folders.Module() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path file = folders.Place(PluginFixture::V120, elsewhere, "A");
    PluginManager::PluginModule record;
    EXPECT_FALSE(PluginManager::CheckPlugin(WidePath(file), record));
    // A bare file name without a folder is refused as well.
    EXPECT_FALSE(PluginManager::CheckPlugin(L"Plugin_A.dll", record));
    // The same fixture is accepted in the module folder itself, so the refusals above come from
    // the place and not from the library.
    EXPECT_TRUE(PluginManager::CheckPlugin(WidePath(folders.Place(PluginFixture::V120, folders.Module(), "A")), record));
    EXPECT_EQ(record.name, L"A");
}

// The routes, through the add-on's server; the update run asks a service that
// knows nothing.
class PluginRoutes : public PluginScan {
protected:
    // Called by the test itself rather than by the fixture's constructor, so that plug-ins can be
    // placed before the server and its scan start.
    void Start() { port = StartAddonWithPlugins(addon, service); }

    HttpResponse Get(const std::string& path)
    {
        return Exchange(port, "GET /" + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    }

    // Members are destroyed in reverse order: the add-on goes before the service it asks, and the
    // main thread's scope ends after both.
    ScopedMainThread mainThread;
    PluginService service;
    TestAddon addon{false};
    int port = 0;
};

TEST_F(PluginRoutes, ListingStatusesAndUnknownNames)
{
    folders.Place(PluginFixture::V120, folders.Module(), "A");
    Start();
    // The name "plugin" in the second place asks for the whole list; another name asks for one
    // plug-in's status.
    const HttpResponse listing = Get("plugin/plugin");
    EXPECT_EQ(listing.status, 200);
    EXPECT_NE(listing.body.find("\"A\""), std::string::npos) << listing.body;
    const HttpResponse one = Get("plugin/A");
    EXPECT_EQ(one.status, 200);
    EXPECT_NE(one.body.find("not yet started"), std::string::npos) << one.body;
    // A well-formed name that is not listed gives 404, whereas a name with "$" or a leading dot is
    // refused as malformed with 400.
    EXPECT_EQ(Get("plugin/Unknown").status, 404);
    EXPECT_EQ(Get("plugin/a$b").status, 400);
    EXPECT_EQ(Get("plugin/.x").status, 400);
}

TEST_F(PluginRoutes, WithoutPluginsTheListIsEmpty)
{
    Start();
    const HttpResponse listing = Get("plugin/plugin");
    EXPECT_EQ(listing.status, 200);
    // The missing entry shows that the fixture's folders are used and hold nothing; the manager's
    // own statuses confirm it below.
    EXPECT_EQ(listing.body.find("\"A\""), std::string::npos);
    Json::Value statuses;
    addon.GetPluginManager()->GetStatuses(statuses);
    EXPECT_TRUE(statuses.empty());
}

} // namespace
} // namespace korvex::test
