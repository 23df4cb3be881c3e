/*
 * Builds the surroundings of a plug-in test: folders on disk, a scripted HTTP service and an
 * add-on started against it. PluginFolders redirects the module path for the whole process and
 * resets it at the end, so it must outlive whatever uses that path. PluginService takes requests
 * on server threads while the test scripts answers and reads the records, with one mutex guarding
 * all of that. The free functions at the end observe the outcome through the log, a polled
 * condition or the process table.
 */
#include "support/PluginFixture.h"

#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"
#include "Network/URI.h"
#include "Plugins/PluginManager.h"
#include "support/LoopbackServer.h"
#include "support/TestAddon.h"

namespace korvex::test {

namespace fs = std::filesystem;

fs::path FixtureLibrary(PluginFixture fixture)
{
    switch (fixture) {
    case PluginFixture::V100:
        return KORVEX_TEST_PLUGIN_V100;
    case PluginFixture::V120:
        return KORVEX_TEST_PLUGIN_V120;
    case PluginFixture::V130:
        return KORVEX_TEST_PLUGIN_V130;
    case PluginFixture::Unversioned:
        return KORVEX_TEST_PLUGIN_UNVERSIONED;
    case PluginFixture::NoExecute:
        return KORVEX_TEST_PLUGIN_NOEXEC;
    case PluginFixture::VersionFaults:
        return KORVEX_TEST_PLUGIN_VERSION_FAULTS;
    case PluginFixture::VersionHangs:
        return KORVEX_TEST_PLUGIN_VERSION_HANGS;
    case PluginFixture::LoadFaults:
        return KORVEX_TEST_PLUGIN_LOAD_FAULTS;
    case PluginFixture::LoadHangs:
        return KORVEX_TEST_PLUGIN_LOAD_HANGS;
    }
    // Reached only by a value outside the enumeration; the empty path then names no library.
    return {};
}

std::string FixtureBytes(PluginFixture fixture)
{
    return ReadFile(FixtureLibrary(fixture));
}

PluginFolders::PluginFolders()
{
    chmod(m_module.Path().c_str(), 0700);
    CUtils::SetModuleFilePath(WidePath(m_module.Path() / "KorvexTools.apx"));
    m_shared = fs::path(CUtils::WstringToStringUTF8(PluginManager::GetPluginDirectory()));
    // Whatever an earlier test left in the plug-in folder is removed, so each test starts with it
    // empty.
    fs::remove_all(m_shared);
    fs::create_directories(m_shared);
    chmod(m_shared.c_str(), 0700);
    fs::create_symlink(KORVEX_TEST_QUILLEX, m_module.Path() / "Quillex.exe");
}

PluginFolders::~PluginFolders()
{
    CUtils::SetModuleFilePath(L"");
    std::error_code ignored;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    fs::remove_all(m_shared, ignored);
}

fs::path PluginFolders::Place(PluginFixture fixture, const fs::path& folder, const std::string& name)
{
    return PlaceAs(fixture, folder / ("Plugin_" + name + ".dll"));
}

fs::path PluginFolders::PlaceAs(PluginFixture fixture, const fs::path& file)
{
    fs::copy_file(FixtureLibrary(fixture), file, fs::copy_options::overwrite_existing);
    // The mode is set explicitly, so it does not depend on the one the build gave the library,
    // which the copy would otherwise carry over.
    chmod(file.c_str(), 0644);
    return file;
}

void PluginFolders::ScriptRunner(const std::string& word)
{
    WriteFile(m_module.Path() / "Quillex.script", word);
}

std::vector<RunnerRun> PluginFolders::Runs()
{
    std::vector<RunnerRun> runs;
    std::istringstream lines(ReadFile(m_module.Path() / "Quillex.runs"));
    RunnerRun run;
    // Each start is three fields separated by white space: process id, secret and library. An
    // incomplete group at the end is dropped, and a library path containing a space would be
    // split.
    while (lines >> run.pid >> run.secret >> run.library)
        runs.push_back(run);
    return runs;
}

PluginService::PluginService()
{
    for (const wchar_t* route : {L"plugin/check-list", L"plugin/get", L"plugin/exec/(name)"}) {
        // Cuts the route at its parameter: "plugin/exec/(name)" becomes "plugin/exec", the key
        // that AnswerExec writes. The other routes have no "/(", so find gives npos and substr
        // keeps them whole.
        const std::wstring prefix = std::wstring(route).substr(0, std::wstring(route).find(L"/(")) ;
        m_server.RegisterRequestHandler(new FunctionHandler([this, prefix](HTTPRequest& request) { Serve(request, prefix); }),
            route);
    }
    // The handlers are registered before the server starts, so the first request already finds its
    // route.
    m_port = StartOnFreePort(m_server);
}

PluginService::~PluginService()
{
    // The mutex, answers and records are declared after the server and so are destroyed before it.
    // Stopping the server here comes ahead of that, since its handlers use them.
    m_server.StopServer();
}

std::string PluginService::Url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void PluginService::AnswerCheckList(ServiceAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[L"plugin/check-list"] = std::move(answer);
}

void PluginService::AnswerGet(ServiceAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[L"plugin/get"] = std::move(answer);
}

void PluginService::AnswerExec(ServiceAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[L"plugin/exec"] = std::move(answer);
}

void PluginService::BeforeAnswer(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

ServiceAnswer PluginService::Archive(const std::string& zip)
{
    ServiceAnswer answer;
    answer.contentType = "application/zip";
    answer.body = zip;
    answer.headers = {{"Content-Disposition", "attachment; filename=\"plugin.zip\""}};
    return answer;
}

std::vector<ServiceRequest> PluginService::Requests(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<ServiceRequest> found;
    for (const ServiceRequest& request : m_requests) {
        // Matches by prefix, so "plugin/exec" finds the requests for every name under it, and an
        // empty path finds all requests.
        if (request.path.rfind(path, 0) == 0)
            found.push_back(request);
    }
    return found;
}

void PluginService::Serve(HTTPRequest& request, const std::wstring& route)
{
    ServiceAnswer answer;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The request is recorded before the hook runs, so a test can see that it arrived while
        // its answer is still held back.
        m_requests.push_back({request.GetMethod(), request.GetURI().GetLocalPart(), request.GetURI().GetParameters(),
            request.GetBody()});
        const auto scripted = m_answers.find(route);
        if (scripted != m_answers.end())
            answer = scripted->second;
        else
            answer.status = 404;
        // The hook is copied and called after the lock is released; a hook that blocks would
        // otherwise stop the test from calling Requests or changing answers. The answer is already
        // chosen by then, so a change made in the hook affects later requests only.
        hook = m_hook;
    }
    if (hook)
        hook();
    for (const auto& [name, value] : answer.headers)
        request.AddResponseHeader(name, value);
    request.RespondHttp(answer.body, answer.status, answer.contentType);
}

int StartAddonWithPlugins(TestAddon& addon, const PluginService& service)
{
    addon.GivePluginManager();
    addon.InitAddon(nullptr, "archicad", "", service.Url().c_str(), false);
    addon.SetTestMode(true);
    // The base port lies within 30000 to 54999; process id 60123 gives 40123. The port really
    // bound is read from GetPorts below.
    addon.InitServer(30000 + static_cast<int>(getpid() % 25000), 200);
    addon.GetPluginManager()->WaitForUpdateRuns();
    const std::vector<int> ports = addon.GetPorts();
    return ports.empty() ? 0 : ports.back();
}

std::string PluginLog()
{
    return CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText());
}

bool PluginWaitFor(const std::function<bool()>& condition, int boundMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    // The condition is tested before the time, so it runs at least once even with a bound of 0.
    // The bound does not interrupt a condition that itself takes long.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool ProcessGone(long long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // A zombie, shown as "State: Z (zombie)", counts as gone: it has ended and only waits for
        // its parent to collect it. When the status file cannot be opened the loop reads nothing
        // and the answer is true.
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') != std::string::npos;
    }
    return true;
}

} // namespace korvex::test
