// Runs of plug-ins through the manager of an add-on: restarts, downloads of a
// plug-in that is not up to date, the up-to-date gate and the service as
// fallback, the route, standalone runs, runs meeting rescans and update runs, a
// new name's start beside the listing and other runs, and the bound on records
// of names never found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <json/value.h>

#include "Addon/AddonIdentification.h"
#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Formats/PCUIDGenerator.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"
#include "MTUtils/Thread.h"
#include "Plugins/PluginFiles.h"
#include "Plugins/PluginManager.h"
#include "Plugins/PluginModule.h"
#include "support/Gate.h"
#include "support/LoopbackHttp.h"
#include "support/PluginFixture.h"
#include "support/ScopedMainThread.h"
#include "support/TestAddon.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

class PluginProcessManager : public ::testing::Test {
protected:
    PluginProcessManager() { CKXLogger::ReinitializeForTests(); }

    // The add-on with its manager, its first update run done.
    void Start() { port = StartAddonWithPlugins(addon, service); }

    PluginManager& Manager() { return *addon.GetPluginManager(); }

    // The runner's start alone may take its 31 s on a loaded machine: the client
    // waits longer than the server's own bounds, so that they are what is tested.
    HttpResponse Post(const std::string& path, const std::string& body, int timeoutMs = 60000)
    {
        return Exchange(port, "POST /" + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body, timeoutMs);
    }

    // The update check marks B up to date and leaves A out.
    void CheckWithAOutdated()
    {
        service.AnswerCheckList({200, "application/json", "{\"B\":{\"update_available\":false}}", {}});
        addon.ExecuteAddonCommand(Korvec::ECommandCheckPluginUpdates);
        Manager().WaitForUpdateRuns();
        ASSERT_TRUE(Manager().IsUpdateCheckDone()) << PluginLog();
    }

    ScopedMainThread mainThread;
    PluginFolders folders;
    PluginService service;
    TestAddon addon{false};
    int port = 0;
};

TEST_F(PluginProcessManager, AFailedRunRestartsAndAnOutdatedPluginIsDownloaded)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    service.AnswerGet(PluginService::Archive(ZipOf({{"Plugin_A.dll", FixtureBytes(PluginFixture::V130)}})));
    Start();
    const std::string answer = Manager().ExecutePlugin(L"A", "{\"require130\":1}", false);
    EXPECT_EQ(answer, "{\"version\":\"1.3.0\",\"console\":\"console of 1.3.0\\n\"}");
    // The listed record has no runner before its first run: that run fails at
    // the write, the runner starts, answers 40, and the new library gets a runner.
    EXPECT_EQ(folders.Runs().size(), 2u);
    EXPECT_EQ(ReadFile(folders.Shared() / "Plugin_A.dll"), FixtureBytes(PluginFixture::V130));
    EXPECT_EQ(Manager().FindPlugin(L"A")->productVersion.ToString(), "1.3.0");
    const std::string log = PluginLog();
    for (const std::string& line : {std::string("Gonna Execute plugin"), "Execute plugin returned: " + std::to_string(EBADF),
             std::string("Plugin relanuched successfully")})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The runner stays for the next request.
    EXPECT_EQ(Manager().ExecutePlugin(L"A", "{}", false), answer);
    EXPECT_EQ(folders.Runs().size(), 2u);
}

TEST_F(PluginProcessManager, AnEmptyRequestAndAnInvalidName)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    Start();
    EXPECT_EQ(Manager().ExecutePlugin(L"A", "", false), "{\"code\":-2,\"error\":\"Plugin execution error\"}");
    EXPECT_EQ(Manager().ExecutePlugin(L"../A", "{}", false), "{\"error\":\"Invalid plugin name\"}");
    EXPECT_EQ(Post("plugin/A", "").body, "{\"code\":-2,\"error\":\"Plugin execution error\"}");
    const HttpResponse split = Post("plugin/A", "{\"runner\":\"nomarker\"}");
    EXPECT_EQ(split.status, 200);
    EXPECT_EQ(split.Header("Content-Type").rfind("application/json", 0), 0u);
}

// A runner that takes a request and then neither answers nor exits is waited
// for within its bound (scaled down here), ended, and the route answers an error
// (the restarted runner hangs again, or its start runs out of the scaled time).
TEST_F(PluginProcessManager, ARunnerThatNeitherAnswersNorExitsIsEndedAndTheRouteAnswers)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    Start();
    ASSERT_NE(Post("plugin/A", "{}").body.find("\"version\":\"1.2.0\""), std::string::npos) << "the runner is up";
    AddonWaits::ScaleForTests(100);
    const HttpResponse answer = Post("plugin/A", "{\"runner\":\"hang\"}", 60000);
    AddonWaits::ScaleForTests(1);
    EXPECT_EQ(answer.status, 200);
    Json::Value error;
    ASSERT_TRUE(PluginFiles::ParseJson(answer.body, error)) << answer.body;
    EXPECT_TRUE(error.isMember("error")) << answer.body;
    if (error.isMember("code")) {
        EXPECT_EQ(error["code"].asInt(), ETIMEDOUT) << answer.body;
    }
    for (const RunnerRun& run : folders.Runs())
        EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(run.pid); })) << run.pid;
    EXPECT_NE(PluginLog().find("The runner neither answered nor ended within 3000 ms"), std::string::npos);
}

TEST_F(PluginProcessManager, TheUpToDateGateAndTheServiceAsFallback)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    folders.Place(PluginFixture::V100, folders.Shared(), "B");
    Start();
    // Before a finished check every plug-in runs.
    EXPECT_NE(Manager().ExecutePlugin(L"A", "{}", true).find("1.2.0"), std::string::npos);
    EXPECT_TRUE(service.Requests(L"plugin/exec").empty());
    CheckWithAOutdated();

    const std::string refused = "{\"code\":40,\"error\":\"Plugin is not up to date. Not executing.\"}";
    EXPECT_EQ(Manager().ExecutePlugin(L"A", "{}", false), refused);
    const HttpResponse route = Post("plugin/A", "{}");
    EXPECT_EQ(route.status, 200);
    EXPECT_EQ(route.body, refused);
    EXPECT_NE(Manager().ExecutePlugin(L"B", "{}", false).find("1.0.0"), std::string::npos);

    service.AnswerExec({200, "application/json; charset=utf-8", "{\"from\":\"server\"}", {}});
    EXPECT_EQ(addon.ExecutePlugin(L"A", "{\"q\":1}"), "{\"from\":\"server\"}");
    const std::vector<ServiceRequest> execs = service.Requests(L"plugin/exec");
    ASSERT_EQ(execs.size(), 1u);
    EXPECT_EQ(execs[0].method, "POST");
    EXPECT_EQ(execs[0].body, "{\"q\":1}");
    EXPECT_EQ(execs[0].query.at(L"software"), L"archicad");
    EXPECT_NE(PluginLog().find("Plugin executed on server as fallback"), std::string::npos);

    // The JSON form, and an answer of the service that is no JSON.
    Json::Value request(Json::objectValue);
    request["q"] = 2;
    Json::Value response;
    addon.ExecutePlugin(L"A", request, response);
    EXPECT_EQ(response["from"].asString(), "server");
    service.AnswerExec({200, "text/plain", "no", {}});
    addon.ExecutePlugin(L"A", request, response);
    EXPECT_EQ(response["code"].asInt(), 40);
}

TEST_F(PluginProcessManager, AnUnknownNameIsDownloadedAndListed)
{
    service.AnswerGet(PluginService::Archive(ZipOf({{"Plugin_C.dll", FixtureBytes(PluginFixture::V100)}})));
    Start();
    EXPECT_EQ(Exchange(port, "GET /plugin/C HTTP/1.1\r\nHost: localhost\r\n\r\n").status, 404);
    EXPECT_NE(Post("plugin/C", "{}").body.find("1.0.0"), std::string::npos);
    const HttpResponse status = Exchange(port, "GET /plugin/C HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(status.status, 200);
    EXPECT_NE(status.body.find((folders.Shared() / "Plugin_C.dll").string()), std::string::npos) << status.body;
}

TEST_F(PluginProcessManager, AStandaloneRunLeavesNoRunner)
{
    const fs::path library = folders.Place(PluginFixture::V120, folders.Shared(), "Tetherix");
    PluginService standaloneService;
    class Identification : public AddonIdentification {
    public:
        explicit Identification(std::wstring url) : m_url(std::move(url)) {}
        std::wstring GetAddonName() override { return L"Korvex Base"; }
        std::wstring GetPluginServerUrl() override { return m_url; }
        std::wstring GetBrandGuid() override { return L""; }
        std::wstring GetSoftware() override { return L"archicad"; }
        std::wstring GetBuildType() override { return L"release"; }

    private:
        std::wstring m_url;
    } identification(CUtils::StringUTF8ToWstring(standaloneService.Url()) + L"plugin/");

    Json::Value request(Json::objectValue);
    request["anchors"] = 3;
    Json::Value response;
    PluginManager::ExecutePluginStandalone(identification, L"Tetherix", request, response);
    EXPECT_EQ(response["version"].asString(), "1.2.0");
    EXPECT_EQ(response["console"].asString(), "console of 1.2.0\n");
    const std::vector<RunnerRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(ProcessGone(runs[0].pid));
    EXPECT_EQ(runs[0].secret, PCUIDGenerator::GetSecretForPlugin(WidePath(library)));
    EXPECT_EQ(PluginLog().find(runs[0].secret), std::string::npos);

    EXPECT_EQ(PluginManager::ExecutePluginStandalone(identification, L"Missing", "{}"),
        "{\"error\":\"Exception thrown: Plugin not started: 126\"}");
    folders.ScriptRunner("");
    PluginManager::ExecutePluginStandalone(identification, L"Tetherix", Json::Value("x"), response);
    EXPECT_TRUE(response.isObject());
    for (const RunnerRun& run : folders.Runs())
        EXPECT_TRUE(ProcessGone(run.pid)) << run.pid;
}

// A run that the stop of its thread ended is the normal line "<name>: Plugin run
// ended: stopping": one whose runner the stop ended while it computed, and one of
// a listed plug-in whose runner the stop keeps from starting. A run that failed
// by itself (its runner had died) is the error it always was, also when it
// fails while its thread's stop is raised.
TEST_F(PluginProcessManager, OnlyARunThatTheStopEndedIsLoggedAsStopping)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    folders.Place(PluginFixture::V100, folders.Shared(), "B");
    Start();
    const std::string stopping = std::string(": ") + PluginManager::PluginModule::StoppedText;
    // The runner dies on its first request, and again when it is started anew.
    const std::string crashed = Manager().ExecutePlugin(L"A", "{\"runner\":\"crash\"}", false);
    ASSERT_NE(crashed.find("\"error\""), std::string::npos) << crashed;
    // A run on a thread of its own, whose stop is raised before the run or once
    // its runner runs.
    struct Run {
        PluginManager* manager;
        std::wstring name;
        std::string request;
        bool stopFirst;
        std::string answer;

        static void Body(void* self)
        {
            auto* run = static_cast<Run*>(self);
            if (run->stopFirst)
                MTUtils::StopRequest::OfCurrentThread()->Raise();
            run->answer = run->manager->ExecutePlugin(run->name, run->request, false);
        }
    };
    const struct {
        const char* why;
        std::wstring name;
        std::string request;
        bool stopFirst;
        std::string line;
        std::string notLine;
    } cases[] = {
        {"a runner that the stop ended while it computed", L"B", "{\"runner\":\"hang\"}", false, "B" + stopping, "B (err"},
        {"a runner that the stop keeps from starting", L"B", "{}", true, "B" + stopping, "B (err"},
        {"a runner that had died", L"A", "{}", true, "A (err " + std::to_string(EPIPE) + ")", "A" + stopping},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        CKXLogger::ReinitializeForTests();
        const std::size_t runsBefore = folders.Runs().size();
        Run run{&Manager(), c.name, c.request, c.stopFirst, ""};
        MTUtils::Thread thread(&Run::Body, &run, true);
        if (!c.stopFirst) {
            EXPECT_TRUE(PluginWaitFor([&] { return folders.Runs().size() > runsBefore; }));
            thread.Kill();
        }
        thread.Join();
        EXPECT_NE(run.answer.find("\"error\""), std::string::npos) << run.answer;
        const std::string log = PluginLog();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find(c.notLine), std::string::npos) << log;
    }
    for (const RunnerRun& run : folders.Runs())
        EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(run.pid); })) << run.pid;
}

// The logger's clock raises the stop of the thread `target` at the first line
// that thread logs once armed; the logger's own clock is back when this ends.
class StopAtNextLogLine {
public:
    StopAtNextLogLine()
    {
        CKXLogger::ReinitializeForTests([this] {
            if (m_armed && std::this_thread::get_id() == m_target.load()) {
                m_armed = false;
                MTUtils::StopRequest::OfCurrentThread()->Raise();
            }
            return std::chrono::system_clock::now();
        });
    }
    ~StopAtNextLogLine() { CKXLogger::ReinitializeForTests(); }
    StopAtNextLogLine(const StopAtNextLogLine&) = delete;
    StopAtNextLogLine& operator=(const StopAtNextLogLine&) = delete;

    void Arm(std::thread::id target)
    {
        m_target = target;
        m_armed = true;
    }

private:
    std::atomic<std::thread::id> m_target{};
    std::atomic<bool> m_armed{false};
};

// A run whose runner neither answered nor ended in time failed by itself, also
// when its thread's stop is raised right after (here from the line that tells
// the time-out): its failure (ETIMEDOUT) stands and is logged as its own, and no
// runner is started again.
TEST_F(PluginProcessManager, ARunThatTimedOutDuringAStopKeepsItsOwnFailure)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "B");
    Start();
    ASSERT_NE(Manager().ExecutePlugin(L"B", "{}", false).find("1.2.0"), std::string::npos) << "the runner is up";
    const size_t runsBefore = folders.Runs().size();
    StopAtNextLogLine stopAtTimeOut;
    AddonWaits::ScaleForTests(100); // the answer's 300 s become 3 s
    struct Run {
        PluginManager* manager = nullptr;
        std::atomic<std::thread::id> thread{};
        std::string answer;

        static void Body(void* self)
        {
            auto* run = static_cast<Run*>(self);
            run->thread = std::this_thread::get_id();
            run->answer = run->manager->ExecutePlugin(L"B", "{\"runner\":\"hang\"}", false);
        }
    } run;
    run.manager = &Manager();
    MTUtils::Thread thread(&Run::Body, &run, true);
    // Once the request is written, the run's next line is the time-out's.
    EXPECT_TRUE(PluginWaitFor([&] { return PluginLog().find("WriteFile succeeded") != std::string::npos; }));
    stopAtTimeOut.Arm(run.thread.load());
    thread.Join();
    AddonWaits::ScaleForTests(1);
    EXPECT_EQ(run.answer,
        "{\"error\":\"failed to read command response\",\"code\":" + std::to_string(ETIMEDOUT) + "}");
    const std::string log = PluginLog();
    EXPECT_NE(log.find("B (err " + std::to_string(ETIMEDOUT) + ")"), std::string::npos) << log;
    EXPECT_EQ(log.find(std::string("B: ") + PluginManager::PluginModule::StoppedText), std::string::npos) << log;
    EXPECT_EQ(folders.Runs().size(), runsBefore);
}

// A new name's runner start and its download (held here by the service) leave
// the manager free: the listing, and another plug-in's run, are answered
// meanwhile, the listing shows the new record with its failed start's answer
// and is read over and over while the download sets its file and versions; a
// second run of the same name waits for the first and uses its runner.
TEST_F(PluginProcessManager, ANewNamesStartAndDownloadLeaveTheListingAndOtherRunsFree)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    service.AnswerGet(PluginService::Archive(ZipOf({{"Plugin_C.dll", FixtureBytes(PluginFixture::V100)}})));
    Start();
    Gate download;
    service.BeforeAnswer([&] { download.Enter(); });
    std::string first;
    std::atomic<bool> firstDone{false};
    std::thread firstRun([&] {
        first = Manager().ExecutePlugin(L"C", "{}", false);
        firstDone = true;
    });
    std::string second;
    std::atomic<bool> secondDone{false};
    std::thread secondRun;
    if (download.WaitForInside(1, 60000)) {
        secondRun = std::thread([&] {
            second = Manager().ExecutePlugin(L"C", "{}", false);
            secondDone = true;
        });
        const HttpResponse listing = Exchange(port, "GET /plugin/plugin HTTP/1.1\r\nHost: localhost\r\n\r\n", 10000);
        EXPECT_EQ(listing.status, 200);
        Json::Value statuses;
        EXPECT_TRUE(PluginFiles::ParseJson(listing.body, statuses)) << listing.body;
        EXPECT_EQ(statuses["C"]["file"].asString(), "C") << listing.body;
        EXPECT_EQ(statuses["C"]["hello"]["code"].asInt(), PluginManager::PluginModule::NotLoadable) << listing.body;
        EXPECT_NE(Post("plugin/A", "{}", 10000).body.find("1.2.0"), std::string::npos);
        EXPECT_FALSE(secondDone.load());
    } else {
        ADD_FAILURE() << "the download never began";
    }
    // The listing is read while the download installs C.
    std::thread poller([&] {
        while (!firstDone.load()) {
            Json::Value statuses;
            Manager().GetStatuses(statuses);
        }
    });
    download.Open();
    firstRun.join();
    poller.join();
    if (secondRun.joinable())
        secondRun.join();
    EXPECT_NE(first.find("1.0.0"), std::string::npos) << first;
    EXPECT_NE(second.find("1.0.0"), std::string::npos) << second;
    EXPECT_EQ(service.Requests(L"plugin/get").size(), 1u);
    // C's bare name, then its installed file: the second run used that runner.
    size_t startsOfC = 0;
    for (const RunnerRun& run : folders.Runs())
        startsOfC += run.library == "C" || run.library.ends_with("/Plugin_C.dll") ? 1 : 0;
    EXPECT_EQ(startsOfC, 2u);
    Json::Value status;
    Manager().FindPlugin(L"C")->GetStatus(status);
    EXPECT_EQ(status["file"].asString(), (folders.Shared() / "Plugin_C.dll").string());
    EXPECT_EQ(status["product_version"]["minor"].asInt(), 0);
    EXPECT_EQ(status["product_version"]["major"].asInt(), 1);
}

// Runs of names that no scan found and whose start failed leave records up to
// their bound (here runs on a thread whose stop is raised, so that no runner
// starts); a further name is refused as a plug-in that cannot be loaded, starts
// no runner and is told in the log, while a recorded name still runs.
TEST_F(PluginProcessManager, RecordsOfNamesNeverFoundAreBounded)
{
    Start();
    struct Runs {
        PluginManager* manager = nullptr;
        size_t stopped = 0;

        static void Body(void* self)
        {
            auto* runs = static_cast<Runs*>(self);
            MTUtils::StopRequest::OfCurrentThread()->Raise();
            for (size_t n = 0; n < PluginManager::MaxUnfoundRecords; ++n) {
                const std::string answer = runs->manager->ExecutePlugin(L"U" + std::to_wstring(n), "{}", false);
                runs->stopped += answer.find(PluginManager::PluginModule::StoppedText) != std::string::npos ? 1 : 0;
            }
        }
    } runs;
    runs.manager = &Manager();
    MTUtils::Thread(&Runs::Body, &runs, true).Join();
    EXPECT_EQ(runs.stopped, PluginManager::MaxUnfoundRecords);
    EXPECT_TRUE(folders.Runs().empty());
    Json::Value statuses;
    Manager().GetStatuses(statuses);
    EXPECT_EQ(statuses.size(), PluginManager::MaxUnfoundRecords);

    folders.ScriptRunner("refuse");
    EXPECT_EQ(Manager().ExecutePlugin(L"Beyond", "{}", false),
        "{\"error\":\"Exception thrown: Plugin not started: 126\"}");
    EXPECT_TRUE(folders.Runs().empty());
    Manager().GetStatuses(statuses);
    EXPECT_EQ(statuses.size(), PluginManager::MaxUnfoundRecords);
    EXPECT_FALSE(statuses.isMember("Beyond"));
    EXPECT_NE(PluginLog().find("Plugin Beyond not started"), std::string::npos) << PluginLog();
    // A recorded name starts its runner again.
    EXPECT_EQ(Manager().ExecutePlugin(L"U0", "{}", false), "{\"error\":\"Exception thrown: refused\"}");
    EXPECT_EQ(folders.Runs().size(), 1u);
}

TEST_F(PluginProcessManager, ARescanDuringARunAndRunsOfTwoPlugins)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    folders.Place(PluginFixture::V100, folders.Shared(), "B");
    Start();
    std::string answerA;
    std::string answerB;
    std::atomic<int> done{0};
    std::thread runA([&] {
        answerA = Manager().ExecutePlugin(L"A", "{\"runner\":\"pieces\"}", false);
        ++done;
    });
    std::thread runB([&] {
        answerB = Manager().ExecutePlugin(L"B", "{\"runner\":\"pieces\"}", false);
        ++done;
    });
    // Each rescan drops the records the runs use.
    while (done.load() < 2)
        Manager().ScanPlugins();
    runA.join();
    runB.join();
    Manager().ScanPlugins();
    EXPECT_NE(answerA.find("1.2.0"), std::string::npos) << answerA;
    EXPECT_NE(answerB.find("1.0.0"), std::string::npos) << answerB;
    // The dropped records closed their runners once their runs ended.
    for (const RunnerRun& run : folders.Runs())
        EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(run.pid); })) << run.pid;
}

TEST_F(PluginProcessManager, RunsOfOnePluginTakeTurnsInOneRunner)
{
    folders.Place(PluginFixture::V120, folders.Shared(), "A");
    Start();
    std::vector<std::string> answers(4);
    std::vector<std::thread> runs;
    for (std::string& answer : answers)
        runs.emplace_back([&] { answer = Manager().ExecutePlugin(L"A", "{\"runner\":\"pieces\"}", false); });
    for (std::thread& run : runs)
        run.join();
    for (const std::string& answer : answers)
        EXPECT_NE(answer.find("\"version\":\"1.2.0\""), std::string::npos) << answer;
    EXPECT_EQ(folders.Runs().size(), 1u);
}

TEST_F(PluginProcessManager, AnUpdateCommandDuringAnUpdateRunWaitsForIt)
{
    Start();
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> held{0};
    service.BeforeAnswer([&] {
        ++held;
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [&] { return open; });
    });
    addon.ExecuteAddonCommand(Korvec::ECommandCheckPluginUpdates);
    ASSERT_TRUE(PluginWaitFor([&] { return held.load() == 1; }));
    std::atomic<bool> returned{false};
    std::thread command([&] {
        addon.ExecuteAddonCommand(Korvec::ECommandCheckPluginUpdates);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned.load());
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    opened.notify_all();
    command.join();
    EXPECT_TRUE(returned.load());
    Manager().WaitForUpdateRuns();
    EXPECT_EQ(service.Requests(L"plugin/check-list").size(), 3u);
}

} // namespace
} // namespace korvex::test
