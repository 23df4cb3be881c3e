#pragma once
// The plug-ins one add-on object can use. Plug-ins are libraries named
// "Plugin_" + name + ".dll" that never run inside this process: the runner
// program "Quillex.exe" of the module folder loads one and serves its requests
// (PluginModule). The manager finds them in the module folder and in the plug-in
// folder shared by every add-on of the machine, keeps them up to date against the
// plug-in service from a background update thread, and answers the route
// "plugin/(PluginName)" of the add-on's web API.
//
// A library is loaded only for a moment, in a process of its own (see
// Plugins/PluginLibraryCheck.h), to check that it is a plug-in and to read its
// version; and only when it lies in the module folder, the plug-in folder or a
// private unpack folder and nobody but root and this user may have written it
// (see Plugins/PluginFiles.h). A library that faults or hangs there is left out.
//
// Locks: the manager's lock guards the list and the update-check flag and is held
// for a whole update run (a lock of its own guards the update threads, so that a
// stop reaches a run under way); a run of a plug-in takes it only to find or add
// its record and then holds the record's execution lock. A new name's record is
// listed with its execution lock taken, and its runner starts (and a missing
// plug-in downloads) after the manager's lock is released, so that the listing
// and other plug-ins' runs go on meanwhile. No thread takes the manager's lock
// while it holds a record's lock. Records are shared, so that a rescan during a
// run leaves the running record alive.
// Update runs of every process are serialised by the named mutex
// "Global_Korvex.Plugin.Update", which the update thread takes inside the
// manager's lock; nothing else takes it.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"
#include "Network/MHTTPRequestHandler.h"

namespace Json {
class Value;
}
namespace MTUtils {
class Thread;
}
namespace Platform {
class NamedMutex;
}
class AddonBase;
class AddonIdentification;

class DLLExport PluginManager : public MHTTPRequestHandler {
public:
    class PluginModule;
    using PluginPointer = std::shared_ptr<PluginModule>;

    static constexpr const char* UpdateMutexName = "Global_Korvex.Plugin.Update";
    static constexpr const wchar_t* PluginRoute = L"plugin/(PluginName)";
    // The most records of names that no scan found and no download installed
    // (runs of unknown names whose start failed): a run of a further unknown name
    // is refused as a plug-in that cannot be loaded ("Plugin not started: 126"),
    // with a log line, and starts no runner.
    static constexpr size_t MaxUnfoundRecords = 256;

    // Registers the route "plugin/(PluginName)" on the add-on's server and starts
    // the first update run.
    PluginManager(AddonBase* addon, bool downloadUntested);
    // Waits for a running update run, cancels one still waiting for the lock,
    // removes the routes and closes every runner's input (which ends it).
    ~PluginManager() override;
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // Starts a new update run; waits while one runs. Answers 0.
    int CheckForPluginUpdates();

    // The route "plugin/(PluginName)": "plugin" lists every plug-in's status; POST
    // runs the plug-in with the body; any other method answers its status (404
    // for an unknown name, 400 for a name that is no plug-in name).
    void HandleRequest(HTTPRequest& request) override;

    // Runs the request in the named plug-in; every failure is answered as a JSON
    // object with "error". With serverFallback a failed run is sent to the
    // plug-in service once its update check is done.
    std::string ExecutePlugin(const std::wstring& name, const std::string& request, bool serverFallback);
    // The JSON form, with the server fallback.
    void ExecutePlugin(const std::wstring& name, const Json::Value& request, Json::Value& response);

    // Runs the request in a runner of the plug-in folder's "Plugin_" + name +
    // ".dll", without a manager; the runner is ended after the run.
    static std::string ExecutePluginStandalone(AddonIdentification& identification, const std::wstring& name,
        const std::string& request);
    // The JSON form; true when stopping ended the run (its answer then holds an
    // "error"), false when the run ended by itself, whatever it answered.
    static bool ExecutePluginStandalone(AddonIdentification& identification, const std::wstring& name,
        const Json::Value& request, Json::Value& response);

    // True when the file is a plug-in; the record then holds its path, name,
    // versions and revision.
    static bool CheckPlugin(const std::wstring& path, PluginModule& record);
    // The plug-in folder shared by the machine's add-ons, without a trailing separator.
    static std::wstring GetPluginDirectory();

    // One update run: the scan, then (with the update mutex held) the update check.
    void Init();
    // Rebuilds the list from the module folder and the plug-in folder.
    void ScanPlugins();
    // Asks the plug-in service about every listed plug-in and installs updates.
    void DoCheckForPluginUpdates();

    // The statuses of the listed plug-ins, keyed by name.
    void GetStatuses(Json::Value& statuses);
    // The listed record of that name, or null.
    PluginPointer FindPlugin(const std::wstring& name);
    bool IsUpdateCheckDone();
    bool IsDownloadUntested() const { return m_downloadUntested; }
    // Waits until no update run is in progress or queued.
    void WaitForUpdateRuns();
    // Starts no further update run and ends the ones under way: their waits for
    // the plug-in service and for the system-wide lock give up (the threads' stop
    // requests), and they are waited for. The add-on calls it while its module is
    // still loaded: a run joined later, from a destructor that runs while the
    // module is being closed, can deadlock on the loader's lock.
    void StopUpdates();

private:
    struct UpdateGate;
    struct UpdateRun;

    // Nothing once stopping.
    void StartUpdateThread();
    // Waits for the update threads, after raising their stop requests with `stop`
    // (then no further run starts).
    void JoinUpdateThreads(bool stop);
    static void UpdateThreadProc(void* run);
    void RunUpdate(UpdateRun& run);
    void InitWithMutex();
    // CheckPlugin within a run of checks: a check program that cannot be started
    // is logged only while `programFailureTold` is false, which it then sets.
    static bool CheckPlugin(const std::wstring& path, PluginModule& record, bool& programFailureTold);
    // Lists the folder's plug-ins: module folder entries replace each other,
    // plug-in folder entries only add names or complete parked updates.
    void ScanFolder(const std::wstring& folder, bool shared, std::map<std::wstring, PluginPointer>& found,
        bool& programFailureTold);
    void CompleteParkedUpdate(PluginModule& listed, const std::wstring& parkedPath, bool& programFailureTold);
    void ApplyCheckListAnswer(const Json::Value& answer);
    void RegisterPluginRoute(const std::wstring& name);
    // Finds the record, or adds one for the bare name and starts its runner; `run`
    // then holds the record's execution lock (declare `record` before `run`).
    // Throws what the start throws.
    void FindOrStart(const std::wstring& name, PluginPointer& record, std::unique_lock<std::mutex>& run);
    // Under the manager's lock: true with the listed record of that name, or
    // false with a new record for the bare name, listed and its execution lock
    // held by `run`. Throws when MaxUnfoundRecords such records are listed.
    bool FindOrAdd(const std::wstring& name, PluginPointer& record, std::unique_lock<std::mutex>& run);
    // Runs the request, restarting the runner once when the run failed and
    // downloading the plug-in once when it was not up to date (40).
    static int RunWithRestart(PluginModule& record, AddonIdentification* identification, bool downloadUntested,
        const std::string& request, std::string& output, bool log);
    // ExecutePluginStandalone, telling with `stopped` whether stopping ended the run.
    static std::string RunStandalone(AddonIdentification& identification, const std::wstring& name,
        const std::string& request, bool& stopped);
    // The plug-in service runs the request instead; true with its answer.
    bool ServerFallback(const std::wstring& name, const std::string& request, std::string& output);
    void AnswerStatus(HTTPRequest& request, const std::wstring& name);

    AddonBase* m_addon;
    std::map<std::wstring, PluginPointer> m_plugins;
    MTUtils::Mutex m_lock;
    std::unique_ptr<Platform::NamedMutex> m_updateMutex;
    std::atomic<bool> m_updateCheckDone{false};
    bool m_downloadUntested;
    // Update runs started and not yet ended; the newest one's number is
    // m_updateGeneration, and older runs that have not begun end at once.
    std::vector<std::unique_ptr<MTUtils::Thread>> m_updateThreads;
    std::atomic<long long> m_updateGeneration{0};
    std::atomic<bool> m_stopping{false};
    // Guards m_updateThreads and the start of stopping.
    std::mutex m_threadsLock;
    // How an update thread reaches this manager: a thread that outlived its
    // join finds the gate closed once the manager is gone.
    std::shared_ptr<UpdateGate> m_updateGate;
};
