#include "Plugins/PluginManager.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include <json/value.h>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/StopException.h"
#include "MTUtils/StopRequest.h"
#include "MTUtils/Thread.h"
#include "Network/HTTPRequest.h"
#include "Network/URI.h"
#include "Platform/DataFolders.h"
#include "Platform/NamedMutex.h"
#include "Plugins/PluginFiles.h"
#include "Plugins/PluginLibraryCheck.h"
#include "Plugins/PluginModule.h"

namespace {

const wchar_t* const kRoutePrefix = L"plugin/";
const wchar_t* const kListName = L"plugin";
const wchar_t* const kParkedSuffix = L".update";
// A standalone runner gets this long to exit once its input is closed.
constexpr int kStandaloneExitMs = 2000;

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Files a scan looks at: names holding "Plugin_", not logs or archives.
bool IsScanCandidate(const std::wstring& path)
{
    return path.find(PluginFiles::FilePrefix) != std::wstring::npos && !EndsWith(path, L".log") &&
        !EndsWith(path, L".zip");
}

// Logs why a checked library is left out; one without ExecutePlugin is no
// plug-in and is left out silently, and so is one whose check the stop ended
// (the check told it). A check program that cannot be started leaves out every
// library alike: that is told once, while `programFailureTold` is false, which
// it then sets.
void LogLeftOut(const PluginLibraryCheck::Report& report, const std::wstring& path, bool& programFailureTold)
{
    using PluginLibraryCheck::Stop;
    if (report.stop == Stop::NotRun) {
        if (!programFailureTold)
            KX_LOG_AS(true, "PluginManager::CheckPlugin",
                "The plugin check program {0} could not be started ({1}): plugin libraries cannot be checked and are "
                "left out",
                PluginLibraryCheck::ProgramPath(), report.reason);
        programFailureTold = true;
    } else if (report.stop == Stop::NotLoadable)
        KX_LOG_AS(true, "PluginManager::CheckPluginInternal", "Failed to open library ({0}) err {1}", path, report.reason);
    else if (report.stop == Stop::FaultedVersion)
        KX_LOG_AS(true, "PluginManager::TryGetVersion", "Failed to get version of plugin {0}",
            PluginFiles::PluginNameOfFile(path));
    else if (report.stop != Stop::NoEntry && report.stop != Stop::Stopped)
        KX_LOG_AS(true, "PluginManager::CheckPlugin", "Failed to CheckPlugin of plugin {0}", path);
}

// Whether stopping ended the run: its result is the stop's, which leaves the
// record without a runner (a runner's own exit code of that number leaves it).
bool RunEndedByStop(int result, const PluginManager::PluginModule& record)
{
    return result == PluginManager::PluginModule::Stopped && !record.HasRunner();
}

// The JSON forms: the request as compact text with a line end, the answer parsed.
void RunJsonForm(const Json::Value& request, Json::Value& response,
    const std::function<std::string(const std::string&)>& run)
{
    response = Json::Value();
    const std::string answer = run(PluginFiles::CompactJson(request) + "\n");
    if (!PluginFiles::ParseJson(answer, response)) {
        response = Json::Value(Json::objectValue);
        response["error"] = "Failed to parse response data";
        response["response"] = answer;
    }
}

} // namespace

// An update thread that did not end within its join is let go, and may begin
// after the manager is destroyed; it passes through the gate, whose pointer
// the destructor clears, and holds it for its whole run, so the destructor
// also waits for a run that is under way.
struct PluginManager::UpdateGate {
    explicit UpdateGate(PluginManager* open) : manager(open) {}
    std::mutex mutex;
    PluginManager* manager;
};

struct PluginManager::UpdateRun {
    std::shared_ptr<UpdateGate> gate;
    long long generation;
};

PluginManager::PluginManager(AddonBase* addon, bool downloadUntested)
    : m_addon(addon), m_downloadUntested(downloadUntested)
{
    if (m_addon)
        m_addon->RegisterRequestHandler(*this, PluginRoute, 0);
    m_updateMutex = std::make_unique<Platform::NamedMutex>(UpdateMutexName);
    m_updateGate = std::make_shared<UpdateGate>(this);
    MTUtils::LockedSection lock(m_lock);
    StartUpdateThread();
}

PluginManager::~PluginManager()
{
    StopUpdates();
    {
        std::lock_guard<std::mutex> gate(m_updateGate->mutex);
        m_updateGate->manager = nullptr;
    }
    if (m_addon)
        m_addon->UnregisterRequestHandler(this, L"");
    MTUtils::LockedSection lock(m_lock);
    m_plugins.clear();
}

void PluginManager::StopUpdates()
{
    JoinUpdateThreads(true);
}

int PluginManager::CheckForPluginUpdates()
{
    MTUtils::LockedSection lock(m_lock);
    StartUpdateThread();
    return 0;
}

void PluginManager::WaitForUpdateRuns()
{
    JoinUpdateThreads(false);
}

void PluginManager::JoinUpdateThreads(bool stop)
{
    std::vector<std::unique_ptr<MTUtils::Thread>> threads;
    {
        // Not the manager's lock, which a run holds until it ends.
        std::lock_guard<std::mutex> guard(m_threadsLock);
        if (stop) {
            m_stopping = true;
            ++m_updateGeneration;
        }
        threads.swap(m_updateThreads);
    }
    // A run that waits for the plug-in service or for the system-wide lock gives
    // up its wait.
    if (stop) {
        for (std::unique_ptr<MTUtils::Thread>& thread : threads)
            thread->Kill();
    }
    for (std::unique_ptr<MTUtils::Thread>& thread : threads)
        thread->Join();
}

void PluginManager::StartUpdateThread()
{
    std::lock_guard<std::mutex> guard(m_threadsLock);
    if (m_stopping)
        return;
    // Threads whose run has ended are let go; one still waiting for the lock
    // ends without doing anything once it sees that a newer run was started.
    std::erase_if(m_updateThreads, [](const std::unique_ptr<MTUtils::Thread>& thread) { return !thread->IsRunning(); });
    auto* run = new UpdateRun{m_updateGate, ++m_updateGeneration};
    try {
        m_updateThreads.push_back(std::make_unique<MTUtils::Thread>(UpdateThreadProc, run, false));
    } catch (...) {
        delete run;
        throw;
    }
    // A run may wait for the system-wide lock before it works for as long as any
    // other thread: the join allows for both.
    const AddonWaits waits = AddonWaits::Current();
    m_updateThreads.back()->SetJoinTimeoutMs(waits.threadJoin + waits.pluginLock);
    m_updateThreads.back()->Resume();
}

void PluginManager::UpdateThreadProc(void* argument)
{
    std::unique_ptr<UpdateRun> run(static_cast<UpdateRun*>(argument));
    std::lock_guard<std::mutex> gate(run->gate->mutex);
    if (run->gate->manager)
        run->gate->manager->RunUpdate(*run);
}

void PluginManager::RunUpdate(UpdateRun& run)
{
    MTUtils::LockedSection lock(m_lock);
    if (m_stopping || run.generation != m_updateGeneration)
        return;
    try {
        Init();
    } catch (...) {
        // An update run ends with its first failure; the list keeps what the scan found.
    }
}

void PluginManager::Init()
{
    if (!m_updateMutex) {
        ScanPlugins();
        return;
    }
    const auto stopped = [] { return MTUtils::StopRequest::IsRaisedForCurrentThread(); };
    if (!m_updateMutex->Lock(AddonWaits::Current().pluginLock, stopped)) {
        if (stopped())
            return;
        KX_LOG_AS(true, "PluginManager::Init", "Failed to lock global plugin mutex. We won't perform the update");
        ScanPlugins();
        return;
    }
    try {
        ScanPlugins();
        // A scan that the stop cut short asks the service nothing.
        if (!stopped())
            DoCheckForPluginUpdates();
    } catch (...) {
    }
    m_updateMutex->Unlock();
}

bool PluginManager::IsUpdateCheckDone()
{
    return m_updateCheckDone;
}

std::wstring PluginManager::GetPluginDirectory()
{
    return CUtils::StringUTF8ToWstring(Platform::PluginFolder());
}

void PluginManager::ScanPlugins()
{
    MTUtils::LockedSection lock(m_lock);
    std::map<std::wstring, PluginPointer> found;
    // A check program that cannot be started is told once per scan.
    bool programFailureTold = false;
    ScanFolder(CUtils::GetModuleDirPath(), false, found, programFailureTold);
    const std::wstring shared = GetPluginDirectory();
    PluginFiles::CreatePrivateFolder(shared);
    ScanFolder(shared, true, found, programFailureTold);
    // A scan that the stop cut short leaves the list as it was.
    if (MTUtils::StopRequest::IsRaisedForCurrentThread())
        return;
    // Records that a run still uses stay alive with it; the others close their
    // runners as they go.
    m_plugins.swap(found);
}

void PluginManager::ScanFolder(const std::wstring& folder, bool shared, std::map<std::wstring, PluginPointer>& found,
    bool& programFailureTold)
{
    const char* const function = "PluginManager::ScanPlugins";
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, folder);
    std::vector<std::wstring> parked;
    for (const std::wstring& path : files) {
        // Once stopping has begun no further library is checked.
        if (MTUtils::StopRequest::IsRaisedForCurrentThread())
            return;
        if (!IsScanCandidate(path))
            continue;
        // A parked update belongs to the plug-in listed at its path without
        // ".update"; it is looked at once the folder's plug-ins are listed.
        if (EndsWith(path, kParkedSuffix)) {
            parked.push_back(path);
            continue;
        }
        auto record = std::make_shared<PluginModule>();
        if (!CheckPlugin(path, *record, programFailureTold))
            continue;
        if (shared && found.count(record->name) != 0)
            continue;
        found[record->name] = record;
        RegisterPluginRoute(record->name);
        KX_LOG_AS(false, function, shared ? "Shared plugin available {0} {1} file {2}" : "Plugin available {0} {1} file {2}",
            record->name, record->productVersion.ToString(), record->path);
    }
    for (const std::wstring& path : parked) {
        const std::wstring listedPath = path.substr(0, path.size() - std::wstring(kParkedSuffix).size());
        for (auto& [name, record] : found) {
            if (record->path == listedPath)
                CompleteParkedUpdate(*record, path, programFailureTold);
        }
    }
}

void PluginManager::CompleteParkedUpdate(PluginModule& listed, const std::wstring& parkedPath,
    bool& programFailureTold)
{
    const char* const function = "PluginManager::ScanPlugins";
    PluginModule parked;
    const bool readable = CheckPlugin(parkedPath, parked, programFailureTold);
    if (readable && parked.productVersion > listed.productVersion) {
        if (CUtils::RenameFileKX(parkedPath, listed.path, true)) {
            KX_LOG_AS(false, function, "Completed previous plugin update: {0}, {1} => {2}", listed.path,
                listed.productVersion.ToString(), parked.productVersion.ToString());
            listed.productVersion = parked.productVersion;
            listed.fileVersion = parked.fileVersion;
        } else {
            KX_LOG_AS(true, function, "Failed to complete plugin update: {0} with file {1}", listed.path, parkedPath);
        }
        return;
    }
    if (CUtils::DeleteFileKX(parkedPath))
        KX_LOG_AS(false, function, "Removed obsolette plugin update: {0}", parkedPath);
    else
        KX_LOG_AS(true, function, "Failed to remove obsolette plugin update: {0}", parkedPath);
}

void PluginManager::RegisterPluginRoute(const std::wstring& name)
{
    if (!m_addon)
        return;
    m_addon->UnregisterRequestHandler(this, kRoutePrefix + name);
    m_addon->RegisterRequestHandler(*this, kRoutePrefix + name, 0);
}

bool PluginManager::CheckPlugin(const std::wstring& path, PluginModule& record)
{
    bool programFailureTold = false;
    return CheckPlugin(path, record, programFailureTold);
}

bool PluginManager::CheckPlugin(const std::wstring& path, PluginModule& record, bool& programFailureTold)
{
    const std::string refused = PluginFiles::WhyLibraryIsRefused(path, CUtils::GetModuleDirPath());
    if (!refused.empty()) {
        KX_LOG_AS(true, "PluginManager::CheckPluginInternal", "Plugin library {0} left out: {1}", path, refused);
        return false;
    }
    // The library's code runs in a process of its own: one that faults or hangs
    // there is left out, and this process lives on.
    const PluginLibraryCheck::Report report = PluginLibraryCheck::Check(path);
    if (report.stop != PluginLibraryCheck::Stop::Done) {
        LogLeftOut(report, path, programFailureTold);
        return false;
    }
    record.path = path;
    record.name = PluginFiles::PluginNameOfFile(path);
    // Without PluginVersion there is no version resource on this platform: the
    // versions stay as they are.
    if (report.hasVersion) {
        record.productVersion.major = report.major;
        record.productVersion.minor = report.minor;
        record.productVersion.build = report.build;
        record.fileVersion = record.productVersion;
    }
    record.revision = report.hasRevision ? report.revision : "";
    return true;
}

void PluginManager::GetStatuses(Json::Value& statuses)
{
    MTUtils::LockedSection lock(m_lock);
    statuses = Json::Value(Json::objectValue);
    for (const auto& [name, record] : m_plugins)
        record->GetStatus(statuses[CUtils::WstringToStringUTF8(name)]);
}

PluginManager::PluginPointer PluginManager::FindPlugin(const std::wstring& name)
{
    MTUtils::LockedSection lock(m_lock);
    const auto found = m_plugins.find(name);
    return found == m_plugins.end() ? nullptr : found->second;
}

void PluginManager::HandleRequest(HTTPRequest& request)
{
    const std::wstring& localPart = request.GetURI().GetLocalPart();
    std::wstring name;
    if (localPart.rfind(kRoutePrefix, 0) == 0)
        name = localPart.substr(std::wstring(kRoutePrefix).size());
    else
        request.GetURI().GetParameter(L"PluginName", name);
    if (name == kListName) {
        Json::Value statuses;
        GetStatuses(statuses);
        request.RespondJson(statuses);
        return;
    }
    if (!PluginFiles::IsValidPluginName(name)) {
        request.Respond(400);
        return;
    }
    if (request.GetMethod() == "POST") {
        request.RespondHttp(ExecutePlugin(name, request.GetBody(), false), 200, "application/json");
        return;
    }
    AnswerStatus(request, name);
}

void PluginManager::AnswerStatus(HTTPRequest& request, const std::wstring& name)
{
    const PluginPointer record = FindPlugin(name);
    if (!record) {
        request.Respond(404);
        return;
    }
    Json::Value status;
    record->GetStatus(status);
    request.RespondJson(status);
}

void PluginManager::FindOrStart(const std::wstring& name, PluginPointer& record, std::unique_lock<std::mutex>& run)
{
    if (FindOrAdd(name, record, run)) {
        run = std::unique_lock<std::mutex>(record->executionLock);
        return;
    }
    // A new record: its runner starts, and a missing plug-in downloads, without
    // the manager's lock, so that the listing and other plug-ins' runs go on; a
    // second run of this name waits for the execution lock.
    record->StartRunner(m_addon, m_downloadUntested);
    RegisterPluginRoute(name);
}

bool PluginManager::FindOrAdd(const std::wstring& name, PluginPointer& record, std::unique_lock<std::mutex>& run)
{
    MTUtils::LockedSection lock(m_lock);
    const auto listed = m_plugins.find(name);
    if (listed != m_plugins.end()) {
        record = listed->second;
        return true;
    }
    const auto unfound = std::count_if(m_plugins.begin(), m_plugins.end(),
        [](const auto& entry) { return !entry.second->HasLibraryFile(); });
    if (static_cast<size_t>(unfound) >= MaxUnfoundRecords) {
        KX_LOG_AS(true, "PluginManager::ExecutePlugin",
            "Plugin {0} not started: {1} plugins that no scan found and no download installed are recorded already",
            name, MaxUnfoundRecords);
        throw std::runtime_error("Plugin not started: " + std::to_string(PluginModule::NotLoadable));
    }
    record = std::make_shared<PluginModule>();
    record->path = name;
    record->name = name;
    run = std::unique_lock<std::mutex>(record->executionLock);
    m_plugins[name] = record;
    return false;
}

int PluginManager::RunWithRestart(PluginModule& record, AddonIdentification* identification, bool downloadUntested,
    const std::string& request, std::string& output, bool log)
{
    const char* const function = "PluginManager::ExecutePlugin";
    if (log)
        KX_LOG_AS(false, function, "Gonna Execute plugin");
    const bool hadRunner = record.HasRunner();
    int result = record.Execute(request, output);
    if (log)
        KX_LOG_AS(false, function, "Execute plugin returned: " + std::to_string(result));
    // A run that stopping ended is not run again, nor is one that failed by itself
    // (its runner ended, or did not answer in time) once stopping has begun: its
    // failure stands. A record that had no runner goes on to its start, which
    // stopping refuses.
    if (result == 0 || RunEndedByStop(result, record) || (PluginModule::Stopping() && hadRunner))
        return result;
    record.CloseRunner();
    record.StartRunner(identification, downloadUntested);
    if (log)
        KX_LOG_AS(false, function, "Plugin relanuched successfully");
    result = record.Execute(request, output);
    if (log)
        KX_LOG_AS(false, function, "Plugin executed successfully");
    if (result == PluginModule::NotUpToDate && record.DownloadPlugin(identification, downloadUntested, false)
        && !PluginModule::Stopping()) {
        // The runner still holds the library it loaded: the new one needs a new runner.
        record.CloseRunner();
        record.StartRunner(identification, false);
        result = record.Execute(request, output);
    }
    return result;
}

std::string PluginManager::ExecutePlugin(const std::wstring& name, const std::string& request, bool serverFallback)
{
    const char* const function = "PluginManager::ExecutePlugin";
    if (!PluginFiles::IsValidPluginName(name))
        return PluginFiles::ErrorOnlyAnswer("Invalid plugin name");
    std::string output;
    int result = PluginModule::NoRunYet;
    // Whether the run ended because stopping ended it, not for a failure of its own.
    bool stopped = false;
    try {
        // The record outlives the hold of its lock, also when a rescan drops it.
        PluginPointer record;
        std::unique_lock<std::mutex> run;
        FindOrStart(name, record, run);
        if (record->upToDate || !IsUpdateCheckDone()) {
            result = RunWithRestart(*record, m_addon, m_downloadUntested, request, output, true);
            stopped = RunEndedByStop(result, *record);
        } else {
            result = PluginModule::NotUpToDate;
            output = PluginFiles::CodeErrorAnswer(PluginModule::NotUpToDate, "Plugin is not up to date. Not executing.");
        }
    } catch (const std::exception& exception) {
        stopped = MTUtils::StopException::Caused(exception);
        output = PluginFiles::ErrorOnlyAnswer(std::string("Exception thrown: ") + exception.what());
    } catch (...) {
        output = PluginFiles::ErrorOnlyAnswer("Unexpected error thrown when starting or executing the plugin");
    }
    if (result != 0 && IsUpdateCheckDone() && serverFallback && !PluginModule::Stopping()
        && ServerFallback(name, request, output))
        result = 0;
    if (result != 0 && stopped) {
        // Our own stop ended the run: no failure to report.
        if (output.empty())
            output = PluginFiles::CodeErrorAnswer(PluginModule::Stopped, "Plugin execution error");
        KX_LOG_AS(false, function, "{0}: {1}", name, PluginModule::StoppedText);
    } else if (result != 0) {
        if (output.empty())
            output = PluginFiles::CodeErrorAnswer(result, "Plugin execution error");
        KX_LOG_AS(true, function, "{0} (err {1}):\n[in]:{2}\n[out]:{3}", name, result, request, output);
    } else {
        KX_LOG_AS(false, function, "{0}:\n[in]:{1}\n[out]:{2}", name, request, output);
    }
    return output;
}

void PluginManager::ExecutePlugin(const std::wstring& name, const Json::Value& request, Json::Value& response)
{
    RunJsonForm(request, response, [&](const std::string& text) { return ExecutePlugin(name, text, true); });
}

std::string PluginManager::ExecutePluginStandalone(AddonIdentification& identification, const std::wstring& name,
    const std::string& request)
{
    bool stopped = false;
    return RunStandalone(identification, name, request, stopped);
}

std::string PluginManager::RunStandalone(AddonIdentification& identification, const std::wstring& name,
    const std::string& request, bool& stopped)
{
    if (!PluginFiles::IsValidPluginName(name))
        return PluginFiles::ErrorOnlyAnswer("Invalid plugin name");
    PluginModule record;
    record.path = GetPluginDirectory() + L"/" + PluginFiles::LibraryFileName(name);
    record.name = name;
    std::string output;
    try {
        record.StartRunner(&identification, false);
        stopped = RunEndedByStop(RunWithRestart(record, &identification, false, request, output, false), record);
    } catch (const std::exception& exception) {
        stopped = MTUtils::StopException::Caused(exception);
        output = PluginFiles::ErrorOnlyAnswer(std::string("Exception thrown: ") + exception.what());
    } catch (...) {
        output = PluginFiles::ErrorOnlyAnswer("Unexpected error thrown when starting or executing the plugin");
    }
    record.CloseRunner(kStandaloneExitMs);
    return output;
}

bool PluginManager::ExecutePluginStandalone(AddonIdentification& identification, const std::wstring& name,
    const Json::Value& request, Json::Value& response)
{
    bool stopped = false;
    RunJsonForm(request, response,
        [&](const std::string& text) { return RunStandalone(identification, name, text, stopped); });
    return stopped;
}
