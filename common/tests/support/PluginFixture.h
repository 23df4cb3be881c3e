#pragma once
// What the plug-in tests share: a module folder with the stand-in runner
// "Quillex.exe" beside the add-on, the plug-in folder of the data root, the
// fixture plug-in libraries, and a stand-in plug-in service on 127.0.0.1 whose
// routes "plugin/check-list", "plugin/get" and "plugin/exec/(name)" answer as
// scripted and record what they received.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Network/HTTPServer.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"
#include "support/SignerArchive.h"
#include "support/TempDir.h"

namespace korvex::test {

// One fixture library (the paths the build gives). The last four are broken:
// PluginVersion faults or never returns, or loading the library faults or never
// ends.
enum class PluginFixture { V100, V120, V130, Unversioned, NoExecute, VersionFaults, VersionHangs, LoadFaults, LoadHangs };
std::filesystem::path FixtureLibrary(PluginFixture fixture);
std::string FixtureBytes(PluginFixture fixture);

// One start of the stand-in runner.
struct RunnerRun {
    long long pid = 0;
    std::string secret;
    std::string library;
};

class PluginFolders {
public:
    // A fresh module folder (the add-on's module file set in it) and an empty
    // plug-in folder; the runner placed beside the add-on.
    PluginFolders();
    ~PluginFolders();
    PluginFolders(const PluginFolders&) = delete;
    PluginFolders& operator=(const PluginFolders&) = delete;

    const std::filesystem::path& Module() const { return m_module.Path(); }
    const std::filesystem::path& Shared() const { return m_shared; }
    // Copies the fixture into the folder as "Plugin_" + name + ".dll" (or the given file name).
    std::filesystem::path Place(PluginFixture fixture, const std::filesystem::path& folder, const std::string& name);
    std::filesystem::path PlaceAs(PluginFixture fixture, const std::filesystem::path& file);
    // The start script of the runner (see QuillexStandIn.cpp); empty: normal starts.
    void ScriptRunner(const std::string& word);
    std::vector<RunnerRun> Runs();

private:
    // The system-wide plug-in update lock lives in the runtime folder: a folder of
    // the test's own keeps add-ons started by other tests running meanwhile from
    // holding it while a test installs, updates or judges who holds it.
    TempDir m_runtime{"korvex-plugin-runtime"};
    ScopedEnvironment m_runtimeFolder{"XDG_RUNTIME_DIR", m_runtime.Path().string()};
    // Normal log lines reach the console text the tests read.
    ScopedConfigFile m_config{"consoleLog=2\nfileLog=0\n"};
    TempDir m_module{"korvex-plugins"};
    std::filesystem::path m_shared;
};

// A recorded request of the service.
struct ServiceRequest {
    std::string method;
    std::wstring path;
    std::map<std::wstring, std::wstring> query;
    std::string body;
};

// A scripted answer.
struct ServiceAnswer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // Extra response headers.
    std::vector<std::pair<std::string, std::string>> headers;
};

class PluginService {
public:
    PluginService();
    ~PluginService();
    PluginService(const PluginService&) = delete;
    PluginService& operator=(const PluginService&) = delete;

    // "http://127.0.0.1:<port>/": the add-on's server URL.
    std::string Url() const;
    // The answers of "check-list", "get" and "exec/"; before each answer the
    // hook (when set) runs, e.g. to hold the answer back.
    void AnswerCheckList(ServiceAnswer answer);
    void AnswerGet(ServiceAnswer answer);
    void AnswerExec(ServiceAnswer answer);
    void BeforeAnswer(std::function<void()> hook);
    // The archive of a plug-in as the service serves it.
    static ServiceAnswer Archive(const std::string& zip);
    std::vector<ServiceRequest> Requests(const std::wstring& path);

private:
    void Serve(HTTPRequest& request, const std::wstring& route);

    HTTPServer m_server{"plug-in service stand-in"};
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::wstring, ServiceAnswer> m_answers;
    std::function<void()> m_hook;
    std::vector<ServiceRequest> m_requests;
};

class TestAddon;
// Starts the add-on with its plug-in manager and the service as its server,
// requests admitted without token, its web server on a free port (answered);
// the manager's first update run has ended. The calling thread is the main
// thread (the caller holds a ScopedMainThread).
int StartAddonWithPlugins(TestAddon& addon, const PluginService& service);

// The logger's console text.
std::string PluginLog();
// Waits up to the bound for the condition.
bool PluginWaitFor(const std::function<bool()>& condition, int boundMs = 10000);
// Whether the process is gone (ended and collected, or never there).
bool ProcessGone(long long pid);

} // namespace korvex::test
