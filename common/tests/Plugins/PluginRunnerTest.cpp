// The runner of a plug-in: its starts (ready, silent, refusing, crashing, a
// missing plug-in downloaded once, an answer in pieces), one request with its
// results, the bounds of its request's write and of its answer (in time and in
// size) and their end at a stop, and the secret it is given.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "Addon/AddonIdentification.h"
#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Formats/PCUIDGenerator.h"
#include "Library/utils.h"
#include "MTUtils/Thread.h"
#include "Plugins/PluginManager.h"
#include "Platform/Processes.h"
#include "Plugins/PluginModule.h"
#include "support/IgnoredChildSignals.h"
#include "support/PluginFixture.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using Module = PluginManager::PluginModule;

// The identification of an add-on that uses the stand-in service.
class ServiceIdentification : public AddonIdentification {
public:
    explicit ServiceIdentification(const std::string& url) : m_url(CUtils::StringUTF8ToWstring(url)) {}
    std::wstring GetAddonName() override { return L"Korvex Tools"; }
    std::wstring GetPluginServerUrl() override { return m_url + L"plugin/"; }
    std::wstring GetBrandGuid() override { return L"brand guid"; }
    std::wstring GetSoftware() override { return L"archicad"; }
    std::wstring GetBuildType() override { return L"release"; }

private:
    std::wstring m_url;
};

class PluginProcessRunner : public ::testing::Test {
protected:
    PluginProcessRunner() { CKXLogger::ReinitializeForTests(); }
    ~PluginProcessRunner() override { AddonWaits::ScaleForTests(1); }

    // A record of the plug-in placed in the plug-in folder.
    void Use(PluginFixture fixture, const std::string& name = "A")
    {
        record.path = WidePath(folders.Place(fixture, folders.Shared(), name));
        record.name = CUtils::StringUTF8ToWstring(name);
    }

    // The exception text of a start, empty when it started.
    std::string Start()
    {
        try {
            record.StartRunner(&identification, false);
            return {};
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    PluginFolders folders;
    PluginService service;
    ServiceIdentification identification{service.Url()};
    Module record;
};

TEST_F(PluginProcessRunner, ARequestAndItsAnswerWithTheConsoleText)
{
    Use(PluginFixture::V120);
    ASSERT_EQ(Start(), "");
    EXPECT_EQ(record.Hello()["status"].asString(), "running");
    std::string output;
    EXPECT_EQ(record.Execute("{\"q\":1}", output), 0);
    EXPECT_EQ(output, "{\"version\":\"1.2.0\",\"console\":\"console of 1.2.0\\n\"}");
    Json::Value status;
    record.GetStatus(status);
    EXPECT_EQ(status["pid"].asInt64(), record.RunnerId());
    EXPECT_FALSE(status.isMember("status"));

    const std::vector<RunnerRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 1u);
    const std::string secret = PCUIDGenerator::GetSecretForPlugin(record.path);
    EXPECT_EQ(runs[0].secret, secret);
    EXPECT_EQ(secret.size(), 128u);
    EXPECT_EQ(runs[0].library, CUtils::WstringToStringUTF8(record.path));
    EXPECT_EQ(PluginLog().find(secret), std::string::npos);

    record.CloseRunner(2000);
    EXPECT_TRUE(ProcessGone(runs[0].pid));
}

TEST_F(PluginProcessRunner, Starts)
{
    const struct {
        const char* script;
        std::string error;
        int waitDivisor;
    } cases[] = {
        {"", "", 1},
        {"pieces", "", 1},
        {"console", "", 1},
        {"silent", "Plugin start timedout.", 100},
        {"pending", "Plugin not started, update is pending.", 1},
        {"refuse", "refused", 1},
        {"crash", "Plugin not started: 134", 1},
    };
    Use(PluginFixture::V120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        folders.ScriptRunner(c.script);
        AddonWaits::ScaleForTests(c.waitDivisor);
        EXPECT_EQ(Start(), c.error);
        EXPECT_EQ(record.HasRunner(), c.error.empty());
        if (c.error.empty()) {
            EXPECT_EQ(record.Hello()["status"].asString(), "running");
        }
        record.CloseRunner();
        EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(folders.Runs().back().pid); }));
    }
}

// A program that the runner started ends with the runner when the library ends it.
TEST_F(PluginProcessRunner, WhatTheRunnerStartedEndsWithIt)
{
    Use(PluginFixture::V120);
    folders.ScriptRunner("child");
    ASSERT_EQ(Start(), "");
    const std::string started = ReadFile(folders.Module() / "Quillex.child");
    ASSERT_FALSE(started.empty());
    const long long itsProgram = std::stoll(started);
    EXPECT_FALSE(ProcessGone(itsProgram));
    record.CloseRunner();
    EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(itsProgram); })) << "the runner's program runs on";
    if (!ProcessGone(itsProgram))
        Platform::KillProcess(itsProgram);
}

TEST_F(PluginProcessRunner, AMissingPluginIsDownloadedOnce)
{
    record.path = L"A";
    record.name = L"A";
    service.AnswerGet(PluginService::Archive(ZipOf({{"Plugin_A.dll", FixtureBytes(PluginFixture::V120)}})));
    ASSERT_EQ(Start(), "");
    const fs::path installed = folders.Shared() / "Plugin_A.dll";
    EXPECT_EQ(record.path, WidePath(installed));
    EXPECT_EQ(ReadFile(installed), FixtureBytes(PluginFixture::V120));
    EXPECT_TRUE(record.upToDate);
    EXPECT_EQ(record.productVersion.ToString(), "1.2.0");
    ASSERT_EQ(folders.Runs().size(), 2u);
    EXPECT_EQ(folders.Runs()[0].library, "A");

    const std::vector<ServiceRequest> gets = service.Requests(L"plugin/get");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].query.at(L"plugin"), L"A");
    EXPECT_EQ(gets[0].query.at(L"tested_only"), L"1");
    EXPECT_EQ(gets[0].query.at(L"addon"), L"Korvex Tools");
    const std::string secret = PCUIDGenerator::GetSecretForPlugin(L"A");
    EXPECT_EQ(CUtils::WstringToStringUTF8(gets[0].query.at(L"secret")), secret);
    EXPECT_EQ(PluginLog().find(secret), std::string::npos) << PluginLog();
}

TEST_F(PluginProcessRunner, ASecondRefusalEndsTheStart)
{
    const struct {
        const char* what;
        ServiceAnswer answer;
        std::string line;
    } cases[] = {
        {"a library without ExecutePlugin",
            PluginService::Archive(ZipOf({{"Plugin_A.dll", FixtureBytes(PluginFixture::NoExecute)}})),
            "Unable to verify downloaded plugin update: "},
        {"a refusal", {200, "application/json", "{\"error\": \"unknown plugin\"}", {}},
            "Failed to download plugin update: {\"error\":\"unknown plugin\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKXLogger::ReinitializeForTests();
        Module bare;
        bare.path = L"A";
        bare.name = L"A";
        service.AnswerGet(c.answer);
        try {
            bare.StartRunner(&identification, false);
            ADD_FAILURE() << "started";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "Plugin not started: 126");
        }
        EXPECT_NE(PluginLog().find(c.line), std::string::npos) << PluginLog();
        EXPECT_TRUE(bare.downloadFailed);
        EXPECT_FALSE(fs::exists(folders.Shared() / "Plugin_A.dll"));
    }
    // Neither the download nor its unpack folder stays behind.
    for (const auto& entry : fs::directory_iterator(CUtils::WstringToStringUTF8(CUtils::GetTempPathKX())))
        EXPECT_EQ(entry.path().filename().string().rfind("plg_", 0), std::string::npos) << entry.path();
}

TEST_F(PluginProcessRunner, Requests)
{
    const std::string answer = "{\"version\":\"1.2.0\",\"console\":\"console of 1.2.0\\n\"}";
    const struct {
        const char* request;
        int result;
        std::string output;
    } cases[] = {
        {"", Module::EmptyRequest, ""},
        {"{\"runner\":\"exit40\"}", 40, "{\"error\":\"Plugin exitted with error exit code\",\"code\":40}"},
        {"{\"runner\":\"nomarker\"}", 5, "{\"error\":\"Plugin exitted with error exit code\",\"code\":5}"},
        {"{\"runner\":\"nonul\"}", 3, answer},
        {"{\"runner\":\"crash\"}", 134, "{\"error\":\"Plugin exitted with error exit code\",\"code\":134}"},
        {"{\"runner\":\"empty\"}", 0, "{\"console\":\"console\"}"},
        {"{\"runner\":\"pieces\"}", 0, answer},
    };
    Use(PluginFixture::V120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ASSERT_EQ(Start(), "");
        std::string output;
        EXPECT_EQ(record.Execute(c.request, output), c.result);
        EXPECT_EQ(output, c.output);
        record.CloseRunner();
    }
}

// A runner that answered and ended (with 3) while the system reaped it: its
// exit status is lost, and the request does not count as done.
TEST_F(PluginProcessRunner, ARunnerWhoseExitStatusIsLostFailsTheRequest)
{
    Use(PluginFixture::V120);
    korvex::test::IgnoredChildSignals reaped;
    ASSERT_EQ(Start(), "");
    std::string output;
    EXPECT_EQ(record.Execute("{\"runner\":\"nonul\"}", output), Platform::ChildProcess::LostExitCode);
    EXPECT_EQ(output, "{\"version\":\"1.2.0\",\"console\":\"console of 1.2.0\\n\"}");
}

TEST_F(PluginProcessRunner, ARequestToADeadRunnerFailsAtTheWrite)
{
    Use(PluginFixture::V120);
    std::string output;
    EXPECT_EQ(record.Execute("{}", output), EBADF);
    EXPECT_EQ(output, "{\"error\":\"failed to initiate command execution\",\"code\":" + std::to_string(EBADF) + "}");
    ASSERT_EQ(Start(), "");
    EXPECT_EQ(record.Execute("{\"runner\":\"exit40\"}", output), 40);
    EXPECT_EQ(record.Execute("{}", output), EPIPE);
    EXPECT_EQ(output, "{\"error\":\"failed to initiate command execution\",\"code\":" + std::to_string(EPIPE) + "}");
}

// A request that the runner's input pipe cannot hold whole: its write waits for
// the runner to read.
const std::string kRequestLongerThanThePipe = "{\"text\":\"" + std::string(1 << 20, 'x') + "\"}";
// What a bounded or stopped run may take on a loaded machine, far below the
// answer's own 300 s.
constexpr int kRunnerEndBoundMs = 20000;

// One request on a thread of its own, which has a stop request to raise.
struct RunnerExecution {
    explicit RunnerExecution(std::function<int(std::string&)> body) : run(std::move(body)) {}

    std::function<int(std::string&)> run;
    int result = 0;
    std::string output;
    long long milliseconds = 0;

    static void Body(void* self)
    {
        auto* execution = static_cast<RunnerExecution*>(self);
        const auto start = std::chrono::steady_clock::now();
        execution->result = execution->run(execution->output);
        execution->milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start).count();
    }
};

// Runs the request; with `stopWhen`, raises the thread's stop once that holds. A
// run not over within kRunnerEndBoundMs fails the test, and its runners are ended so
// that the run ends.
void RunOnStoppableThread(RunnerExecution& execution, PluginFolders& folders, const std::function<bool()>& stopWhen = nullptr)
{
    MTUtils::Thread thread(&RunnerExecution::Body, &execution, true);
    if (stopWhen) {
        EXPECT_TRUE(PluginWaitFor(stopWhen, kRunnerEndBoundMs));
        thread.Kill();
    }
    if (PluginWaitFor([&] { return !thread.IsRunning(); }, kRunnerEndBoundMs))
        return;
    ADD_FAILURE() << "the run did not end within " << kRunnerEndBoundMs << " ms";
    // Runners it starts again go too.
    while (thread.IsRunning()) {
        for (const RunnerRun& run : folders.Runs())
            Platform::KillProcess(run.pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

std::string WriteFailedAnswer(int code)
{
    return "{\"error\":\"failed to initiate command execution\",\"code\":" + std::to_string(code) + "}";
}

TEST_F(PluginProcessRunner, ARunnerThatStopsReadingHoldsTheRequestNoLongerThanItsAnswerMayTake)
{
    Use(PluginFixture::V120);
    folders.ScriptRunner("deaf");
    ASSERT_EQ(Start(), "");
    AddonWaits::ScaleForTests(100); // the answer's 300 s become 3 s
    RunnerExecution execution{[&](std::string& output) { return record.Execute(kRequestLongerThanThePipe, output); }};
    RunOnStoppableThread(execution, folders);
    EXPECT_EQ(execution.result, ETIMEDOUT);
    EXPECT_EQ(execution.output, WriteFailedAnswer(ETIMEDOUT));
    EXPECT_GE(execution.milliseconds, AddonWaits::Current().runnerAnswer - 100);
    // Part of the request went: the runner would read the next one after it.
    EXPECT_FALSE(record.HasRunner());
    EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(folders.Runs().back().pid); }));
}

// A runner that ends while the request's write waits for it to read fails the
// run at the write, and only the run.
TEST_F(PluginProcessRunner, ARunnerThatEndsDuringTheRequestsWriteFailsTheRun)
{
    Use(PluginFixture::V120);
    folders.ScriptRunner("deaf");
    ASSERT_EQ(Start(), "");
    const long long runner = record.RunnerId();
    RunnerExecution execution{[&](std::string& output) { return record.Execute(kRequestLongerThanThePipe, output); }};
    MTUtils::Thread thread(&RunnerExecution::Body, &execution, true);
    // Ended a moment after the write began (ended before, it fails the same way).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Platform::KillProcess(runner);
    EXPECT_TRUE(PluginWaitFor([&] { return !thread.IsRunning(); }, kRunnerEndBoundMs));
    thread.Join();
    EXPECT_EQ(execution.result, EPIPE);
    EXPECT_EQ(execution.output, WriteFailedAnswer(EPIPE));
}

// The thread's stop ends the run wherever it waits (for the runner to take the
// request, or for its answer) and the runner with it; no other runner starts,
// also where a failed run would be run again (the standalone run).
TEST_F(PluginProcessRunner, StoppingEndsARunAndItsRunner)
{
    const std::string readFailed =
        "{\"error\":\"failed to read command response\",\"code\":" + std::to_string(Module::Stopped) + "}";
    const struct {
        const char* what;
        const char* script;
        std::string request;
        bool standalone;
        int result;
        std::string output;
    } cases[] = {
        {"a runner that stops reading", "deaf", kRequestLongerThanThePipe, false, Module::Stopped, WriteFailedAnswer(Module::Stopped)},
        {"a runner that never answers", "", "{\"runner\":\"hang\"}", false, Module::Stopped, readFailed},
        // Stopped while it starts or waits for the answer: an error answer either way.
        {"a standalone run whose runner never answers", "", "{\"runner\":\"hang\"}", true, 0, ""},
    };
    Use(PluginFixture::V120, "Tetherix");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folders.ScriptRunner(c.script);
        const size_t runsBefore = folders.Runs().size();
        RunnerExecution execution{[&](std::string& output) {
            if (!c.standalone)
                return record.Execute(c.request, output);
            output = PluginManager::ExecutePluginStandalone(identification, L"Tetherix", c.request);
            return 0;
        }};
        if (!c.standalone) {
            ASSERT_EQ(Start(), "");
        }
        // The stop comes once the run's runner runs; a write that the pipe takes
        // at once goes, and the wait that follows ends.
        RunOnStoppableThread(execution, folders, [&] { return folders.Runs().size() > runsBefore; });
        EXPECT_EQ(execution.result, c.result);
        if (c.output.empty()) {
            EXPECT_NE(execution.output.find("\"error\""), std::string::npos) << execution.output;
        } else {
            EXPECT_EQ(execution.output, c.output);
        }
        EXPECT_LT(execution.milliseconds, kRunnerEndBoundMs);
        EXPECT_FALSE(record.HasRunner());
        EXPECT_EQ(folders.Runs().size(), runsBefore + 1);
        EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(folders.Runs().back().pid); }));
        record.CloseRunner();
    }
}

// The peak resident memory of this process so far, in bytes.
long long PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// What reading an answer up to its bound may add to the peak: the text, the
// copies its growth makes, and what the sanitizer keeps of freed blocks.
constexpr long long kPeakGrowthPerBoundByte = 8;

// A runner that writes an answer without its NUL, for as long as it is read, is
// read only up to the answer's bound: the runner goes and the run fails as a
// failed read, with the memory of one bounded answer.
TEST_F(PluginProcessRunner, ARunnerWhoseAnswerNeverEndsIsEndedAtTheAnswersBound)
{
    Use(PluginFixture::V120);
    ASSERT_EQ(Start(), "");
    const long long peakBefore = PeakResidentBytes();
    std::string output;
    EXPECT_EQ(record.Execute("{\"runner\":\"endless\"}", output), Module::AnswerTooLarge);
    EXPECT_EQ(output,
        "{\"error\":\"failed to read command response\",\"code\":" + std::to_string(Module::AnswerTooLarge) + "}");
    const long long growth = PeakResidentBytes() - peakBefore;
    std::cout << "peak resident memory grew by " << growth / (1 << 20) << " MiB" << std::endl;
    EXPECT_LT(growth, kPeakGrowthPerBoundByte * static_cast<long long>(Module::MaxCommandAnswerBytes));
    EXPECT_FALSE(record.HasRunner());
    EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(folders.Runs().back().pid); }));
    EXPECT_NE(PluginLog().find("The runner's answer exceeds " + std::to_string(Module::MaxCommandAnswerBytes) + " bytes"),
        std::string::npos) << PluginLog();
}

// A start answer whose object never closes is read only up to its bound, once:
// a failed start, told in the log, long before the start's time is up.
TEST_F(PluginProcessRunner, AStartAnswerThatNeverEndsFailsTheStartAtItsBound)
{
    Use(PluginFixture::V120);
    folders.ScriptRunner("endless");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Start(), "Plugin not started correctly");
    std::cout << "the start failed after " << std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started).count() << " ms" << std::endl;
    EXPECT_FALSE(record.HasRunner());
    EXPECT_TRUE(record.Hello().isNull());
    EXPECT_TRUE(PluginWaitFor([&] { return ProcessGone(folders.Runs().back().pid); }));
    EXPECT_NE(PluginLog().find("The runner's start answer exceeds " + std::to_string(Module::MaxStartAnswerBytes) +
        " bytes"), std::string::npos) << PluginLog();
}

TEST_F(PluginProcessRunner, TheDownloadUrl)
{
    record.name = L"A";
    EXPECT_EQ(CUtils::WstringToStringUTF8(record.GetDownloadUrl(&identification, false)),
        service.Url() +
            "plugin/get?plugin=A&platform=linux&build_type=release&architecture=x64&configuration=brand%20guid"
            "&addon=Korvex%20Tools&tested_only=1");
    EXPECT_NE(record.GetDownloadUrl(&identification, true).find(L"&tested_only=0"), std::wstring::npos);
    // Only http and https reach the service.
    ServiceIdentification local("file:///tmp/");
    EXPECT_THROW(record.GetDownloadUrl(&local, false), std::runtime_error);
}

} // namespace
} // namespace korvex::test
