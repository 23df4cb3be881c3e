#pragma once
// The add-on object: one per add-on, at once the local HTTP server of the web
// interface (on the loopback address), the owner of the access tokens that admit
// its clients, of the main-thread queue through which every other thread reaches
// the host, and of the request handlers behind the web API.
//
// The host's main thread is the one that calls InitAddon. Other threads hand it
// work as messages: SendMainThreadMessage waits for the answer,
// PostUserMessage does not. The messages are taken one per notification of the
// hidden message window, on the main thread, by the process-wide HostLoop that
// the host drives. A message answers -741561 while pending, -741562 when stopping
// ended its wait unhandled, -10 when its handler threw (the user sees one alert),
// -100000 for a kind nobody handles.
//
// Admission: see AccessTokenList. Routes flagged FilteredRoute run on the main
// thread while requests are marshalled (first constructor flag), on the server's
// worker otherwise.
//
// StopConcurrentServices ends every wait: queued senders get -741562 and nothing
// is queued afterwards; a message already being handled is waited for, since its
// handler uses the sender's data. The destructor stops the services and the server.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Addon/AccessTokenList.h"
#include "Addon/AddonCommand.h"
#include "Addon/AddonIdentification.h"
#include "Addon/ProgressWindowHandler.h"
#include "Config/LocalizedStringCode.h"
#include "Formats/KXVersion.h"
#include "Library/DLLExport.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"
#include "Network/HTTPServer.h"
#include "Network/WebAuthenticator.h"

namespace Json {
class Value;
}
namespace MTUtils {
class Thread;
}
class AttributeHandlerBase;
class CAddOnLogic;
class CProgressWindowBase;
class CustomDataHandler;
class ElementHandlerBase;
class IfcExport;
class IfcStepFile;
class MKXProgressListener;
class MProjectItemsVersionListener;
class PeriodicDataChecker;
class VersionedItemsHandler;
struct VersionedItemEntry;
struct VersionedItemRecord;
class PluginManager;
class ProgressOperation;
class StatusHandlerBase;
class UndoableOperation;

class DLLExport AddonBase : public HTTPServer, public WebAuthenticator, public ProgressWindowHandler, public AddonIdentification {
public:
    enum UserMessage : int32_t {
        EProcessDirectory = 1,
        ECredentialsRequest = 2,
        EHandleProcessCompeted = 5,
        EBrindServerWindowToForeground = 7,
        EHandleProgressWindowCommand = 10,
        EPlaceDocument = 11,
        EHandleRequestInUIThread = 12,
        EShowCef = 13,
        EGatherVersionedItems = 14,
        EGatherOutdatedItemsDetails = 15,
        EOutdatedVersionedItems = 16,
        ECreateParsedDocuments = 17,
        ECreateMesh = 18,
        ECreateAttributes = 19,
        EVelmoraExportRRFFile = 20,
        EUndoableOperation = 21,
        ETest = 22,
        ECreateWorksheet = 23,
    };

    // Results of main-thread messages.
    static constexpr int ResultPending = -741561;
    static constexpr int ResultStopped = -741562;
    static constexpr int ResultHandlerThrew = -10;
    static constexpr int ResultNotHandled = -100000;

    // The window message that tells the hidden window a message is queued.
    static constexpr unsigned QueueNotification = 0x400;
    static constexpr std::uint64_t QueueNotificationParam = 74561;
    // Milliseconds a sender that asked for it pauses after its answer.
    static constexpr int PauseAfterMs = 500;

    static constexpr const char* ServerName = "Korvex Tools Addon Web API";
    static constexpr const char* DefaultAddonName = "Korvex Tools";
    static constexpr const char* DefaultWindowClass = "Korvex CEF";
    static constexpr const char* AccessTokenHeader = "X-Korvex-Access-Token";

    // One element route: kind code and path, in the order they are registered.
    struct ElementRoute {
        int kind;
        const wchar_t* path;
    };
    static const ElementRoute ElementRoutes[13];

    AddonBase(bool marshalRequests, bool marshalProcessing, int itemsCheckInterval, KXVersion version);
    ~AddonBase() override;
    AddonBase(const AddonBase&) = delete;
    AddonBase& operator=(const AddonBase&) = delete;

    // Start-up, on the host's main thread; null texts count as empty. Throws
    // KXException "Failed to initialize handler window" when the hidden window
    // cannot be made.
    void InitAddon(void* mainWindow, const char* software, const char* brand, const char* serverUrl, bool hideOnClose);
    // Listens on the first free port of the range (TLS with a certificate) and
    // registers the routes.
    void InitServer(int startPort, int portCount, const void* certificate = nullptr, int certificateLength = 0,
        const void* key = nullptr, int keyLength = 0);

    // Identification.
    std::wstring GetAddOnVersion() const;
    std::string GetAddonAssembmlyDate() const;
    // DefaultAddonName, or the "NAME" of the status handler's complete add-on info.
    std::wstring GetAddonName() override;
    // The host's version: "unknown" until the current add-on's complete add-on
    // info carries "SERVER_VERSION", then that value for the rest of the process.
    static std::wstring GetApplicationVersion();
    // For tests, which run add-ons one after another in one process: the host's
    // version is "unknown" again, as at the start of the process.
    static void ForgetApplicationVersion();
    std::wstring GetBrandGuid() override;
    std::wstring GetSoftware() override;
    std::wstring GetBuildType() override;
    std::wstring GetServerUrl();
    std::wstring GetPluginServerUrl() override;
    // The add-on name, and "_" and the brand when one was given.
    std::string GetAddonId();
    // The hidden window's class name: the brand, or DefaultWindowClass.
    std::string GetWindowClassName();
    // 32 lower-case hexadecimal digits of the MD5 of the machine identifier;
    // waits for the worker up to its budget; empty when it has not finished, the
    // services stopped or the calling thread was asked to stop (on the host's
    // main thread: the process stops), the last ending the wait within 100 ms.
    std::wstring GetUIDHash();

    void* GetMainWindowHandle() const { return m_mainWindow; }
    bool IsCurrentThreadMain() const;
    // Whether the host main window is in front.
    bool IsProjectFocused() const;
    bool IsTestMode();
    void SetTestMode(bool on);
    // Whether the bridge runs (in hide-on-close mode: and shows its window).
    bool IsAddonRunning();

    // Ends every wait and refuses further messages; harmless twice.
    void StopConcurrentServices();

    // Project events of the host, on the main thread: each drops the status
    // handler's cached members they touch and wakes its polls.
    void ProjectOpened();
    void ProjectClosed();
    void ProjectSettingsChanged(bool unused);
    void SelectionChanged(const void* unused);
    // The host's main window came to the front (a check of the items' versions
    // when it is due) or went to the back (a check asked for is withdrawn).
    void ProjectGainedFocus();
    void ProjectLostFocus();

    // Items-version checks (see PeriodicDataChecker). Sets the listener; with one,
    // makes the checker once and asks it for a check; without one, withdraws a
    // check asked for. Main thread.
    void CheckForNewItemsVersion(MProjectItemsVersionListener* listener);
    // The listener's operations on the main thread: through the queue (messages
    // EGatherVersionedItems, EGatherOutdatedItemsDetails, EOutdatedVersionedItems)
    // from another thread while requests are marshalled, else at once. A non-zero
    // result of the first two empties the list, and so does the lack of a listener
    // for the second; the third runs only for a list that is not empty.
    int NotifyItemsListenerCollect(std::vector<VersionedItemRecord>& items);
    int NotifyItemsListenerUpdate(std::vector<VersionedItemEntry>& outdated);
    void NotifyItemsListenerFinish(std::vector<VersionedItemEntry>& outdated);
    // Null until the first check was asked for.
    PeriodicDataChecker* GetItemsChecker() { return m_itemsChecker.get(); }
    // The add-on's own listener, made by the first ProjectOpened with an attribute handler.
    VersionedItemsHandler* GetOwnItemsListener() { return m_ownItemsListener.get(); }
    // The clock of the checker (microseconds), for tests; call before the first check.
    void SetItemsCheckClock(std::function<long long()> clock) { m_itemsCheckClock = std::move(clock); }
    // The items-version service's URL, values percent-encoded.
    std::string GetItemsVersionUrl();

    // The host software's version, kept by the status handler; the add-on info is
    // read again and the server named from it.
    void SetSoftwareVersion(const std::wstring& version);
    // Names the server from the complete add-on info: "NAME VERSION - SERVER",
    // then " SERVER_VERSION" and " SERVER_LANGUAGE" when present. Nothing without
    // a status handler or with a partial info.
    void InitServerInfo();
    StatusHandlerBase* GetStatusHandler() { return m_statusHandler.get(); }

    // Commands. Each opening answers 0 when the tool reached a running bridge or
    // the launched bridge showed its window, 12 when the launch failed.
    // The code 0 answers -1; see AddonCommand.h for the others.
    int ExecuteAddonCommand(Korvec::AddonCommand code);
    int ExecuteAddonCustomCommand(const std::string& toolPath);
    // The partner firm's RRF export: on the main thread at once, from another
    // thread (when processing is marshalled) through message 20. False once the
    // services stopped.
    bool VelmoraExportRRFFile();
    // Connects to the URL's server (through the proxy, asking this add-on for its
    // credentials) and hands the connection back; throws the connection's
    // exception when the server cannot be reached.
    void TestNetworkConnectivity(const std::string& url);
    // Asks a running bridge to exit.
    void CloseCefWindow();
    // The bridge controller; null before InitAddon.
    CAddOnLogic* GetAddOnLogic() { return m_bridge.get(); }

    // Admission.
    // A new bridge token; the previous one no longer admits.
    std::string GenerateCEFAccessToken();
    AccessTokenList& GetAccessTokens() { return m_tokens; }
    // True when the request was handled on the main thread (the caller must not
    // handle it again). Off the main thread it waits for the main thread; on the
    // main thread it answers false when forced and throws otherwise.
    bool HandleRequestInMainThread(MHTTPRequestHandler& handler, HTTPRequest& request, bool force);

    // The queue.
    // Called for each notification of the hidden window; true when consumed.
    bool OnQueueNotification();
    // Handles the oldest message; false when the queue was empty.
    bool HandleMessageQueue();
    // The add-on calls it from its event-loop entry.
    void DrainEventLoopQueue();
    void ShowCefWindow();

    // Message boxes on the host main window.
    virtual bool ShowApproval(const std::wstring& text, const std::wstring& title);
    virtual void ShowAlert(const std::wstring& text, const std::wstring& title);
    virtual void ShowWarning(const std::wstring& text);
    // The same with the title's localised text.
    bool ShowApproval(const std::wstring& text, LocalizedStringCode title);
    void ShowAlert(const std::wstring& text, LocalizedStringCode title);

    // Asks the user for a login on the main thread: from another thread it waits
    // for the main thread (false once the services stopped, without asking).
    bool GetCredentialsForRealm(const std::wstring& resource, bool proxyLogin, const std::wstring& realm,
        TLastError lastError, std::wstring& userName, std::wstring& password) override;
    // Asks with the prompt; true only when a non-empty password was confirmed.
    // The default shows the login window.
    virtual bool DoGetCredentialsForRealm(const std::wstring& prompt, TLastError lastError, std::wstring& userName,
        std::wstring& password);

    // Progress: the add-on's one progress window (null when the add-on has none).
    CProgressWindowBase* GetProgressWindow() { return m_progressWindow.get(); }
    // Runs the window's command on the main thread (true); from another thread it
    // posts the command there and answers false.
    bool HandleProgressWindowCommand(CProgressWindowBase& window, Command command) override;
    void HideProgressWindow();
    // Closes a long operation on the main thread (from another thread it waits
    // for it): OnProcessCompleted, then the change bookkeeping starts afresh.
    void ProcessCompleted();

    // Directory processing: the add-on's DoProcessFilesOfDirectory, on the main
    // thread (message EProcessDirectory, waited for) when the second constructor
    // flag asks for it; false when it failed or the services stopped meanwhile.
    bool ProcessFilesOfDirectory(const std::wstring& folder, std::wstring& result, MKXProgressListener* listener);
    // Queues the processing of the folder and the completion of the operation for
    // the main thread and answers false at once; the add-on keeps the folder and
    // the result text meanwhile.
    bool ProcessFilesOfDirectoryDebug(const std::wstring& folder, std::wstring& result, MKXProgressListener* listener);
    // Turns the folder's VFK files into cropped drawings (FilePreprocessor); true.
    virtual bool PreprocessDirectory(const std::wstring& folder);

    // Decorates the IFC file the host exported (quantity, property and material
    // sets of the add-on's handlers) and packs it with the quantities report
    // "mat_report.csv" into a zip archive beside it, named as the file without its
    // four-character extension (a path of 8 characters or fewer keeps it) plus
    // ".zip"; answers the archive's file name. With deleteSource the exported file
    // is deleted once loaded, and also on failure. A KXException leaves no
    // archive and passes on. Main thread.
    std::wstring DecorateIfcExport(const std::wstring& ifcPath, const std::wstring& caption, bool deleteSource);

    // Plug-ins: runs the request in the named plug-in through the add-on's
    // plug-in manager (with the plug-in service as fallback). Every failure is
    // answered as JSON with "error"; without a manager {"error":"No plugin manager"}.
    std::string ExecutePlugin(const std::wstring& name, const std::string& request);
    void ExecutePlugin(const std::wstring& name, const Json::Value& request, Json::Value& response);
    // Null before InitAddon and for add-ons that made none.
    PluginManager* GetPluginManager() { return m_pluginManager.get(); }

    // Runs the operation as one undo step on the main thread: at once there,
    // queued from any other thread. Takes the operation over and frees it once it ran.
    virtual void ExecuteUndoableOperation(UndoableOperation* operation);

protected:
    friend class CAddOnLogic;

    // Slots the add-on fills.
    virtual bool OnBeforeCefBridgeStart() = 0;
    // The add-on is let go: starts the self-updater when an installer waits.
    virtual void AddonFinished();
    // The plug-in update check of the command code 9246788: a new update run of
    // the plug-in manager (0; 0 without a manager too).
    virtual int CheckForPluginUpdates();
    // Made by InitAddon: the plug-in manager, which starts its first update run
    // at once (see PluginManager); the configuration key
    // "download_untested_plugins" (default false) lets it fetch untested plug-ins.
    virtual std::unique_ptr<PluginManager> CreatePluginManager();
    virtual void OnProcessCompleted() = 0;
    virtual bool DoProcessFilesOfDirectory(const std::wstring& directory, std::wstring& result,
        MKXProgressListener* listener) = 0;
    virtual bool DoVelmoraExportRRFFile() = 0;
    virtual void InitAdditionalHandlers(std::vector<std::unique_ptr<MHTTPRequestHandler>>& handlers) = 0;
    virtual ElementHandlerBase* InitElementHandler() { return nullptr; }
    virtual AttributeHandlerBase* InitAttributeHandler() { return nullptr; }
    // The status routes (by InitAddon) and the data-store routes (by InitServer).
    virtual StatusHandlerBase* InitStatusHandler();
    virtual CustomDataHandler* InitCustomDataHandler(const std::string& addonId);
    virtual int HandleCustomUserMessage(UserMessage kind, int value, void* data);
    virtual bool ShouldDeferToEventLoop(UserMessage kind) { return false; }
    virtual bool ScheduleEventLoopDrain() { return false; }
    // The progress window, made once by InitAddon for the host main window.
    virtual CProgressWindowBase* CreateProgressWindow(void* mainWindow) = 0;

    void ReceivedRequest(HTTPRequest& request) override;
    bool FilterRequest(MHTTPRequestHandler& handler, const URI& uri, HTTPRequest& request) override;

    // Queues the message and waits for its answer (see the results above). A call
    // from the main thread would wait for itself: it answers ResultStopped.
    int SendMainThreadMessage(UserMessage kind, int value, void* data, bool pauseAfter);
    void PostUserMessage(UserMessage kind, int value, void* data);
    virtual int HandleUserMessage(UserMessage kind, int value, void* data);

    ElementHandlerBase* GetElementHandler() { return m_elementHandler.get(); }
    AttributeHandlerBase* GetAttributeHandler() { return m_attributeHandler.get(); }
    // The machine identifier that the UID hash is made of (tests plant their own).
    virtual std::string MachineIdentifier();

    // What a long operation changed in the host, kept by the add-on until
    // ProcessCompleted: change bits, the box of the changed elements (empty: the
    // minima at the largest double, the maxima at its negative) and a marker.
    struct ChangeBox {
        double minimum[3];
        double maximum[3];
    };
    static constexpr ChangeBox EmptyChangeBox = {{1.7976931348623157e308, 1.7976931348623157e308,
                                                      1.7976931348623157e308},
        {-1.7976931348623157e308, -1.7976931348623157e308, -1.7976931348623157e308}};
    std::uint32_t m_changeFlags = 0;
    ChangeBox m_changeBox = EmptyChangeBox;
    int m_changeMarker = 0;
    // The bits and the box, read or changed under the add-on's lock: the main
    // thread resets them in ProcessCompleted while a step may add to them.
    struct Changes {
        std::uint32_t flags;
        ChangeBox box;
    };
    Changes CurrentChanges();
    void UpdateChanges(const std::function<void(std::uint32_t& flags, ChangeBox& box)>& change);

private:
    friend class ProgressOperation;

    // Where a sender's answer goes; shared, so that a handler finishing after the
    // sender gave up writes into live memory. Its fields are guarded by its own
    // mutex, not the add-on's: with many senders waiting (a request each), a
    // sender woken with its answer would take the add-on's mutex again just as
    // the main thread takes it for the next message, and the main thread, which
    // all of them wait for, would sleep until the sender let it go.
    struct ResultSlot {
        MTUtils::Mutex mutex;
        int result = ResultPending;
        // Set once the main thread has taken the message (with the add-on's
        // mutex held too).
        bool taken = false;
        // Wakes the sender alone when its answer is there or the queue stops;
        // other senders sleep on.
        MTUtils::CondVar answered;

        // Sets the answer and wakes the sender (after letting the mutex go, so
        // that the sender does not wake to wait for it).
        void Answer(int answer);
    };
    // The data of EHandleRequestInUIThread.
    struct RequestCall {
        MHTTPRequestHandler* handler;
        HTTPRequest* request;
    };
    // The data of ECredentialsRequest.
    struct CredentialsCall {
        const std::wstring& resource;
        bool proxyLogin;
        const std::wstring& realm;
        TLastError lastError;
        std::wstring& userName;
        std::wstring& password;
    };
    static constexpr int ResultNoCredentials = 76;
    // The data of EProcessDirectory.
    struct DirectoryCall {
        std::wstring folder;
        std::wstring* result;
        MKXProgressListener* listener;
    };
    struct QueuedUserMessage {
        UserMessage kind;
        void* data;
        int value;
        std::shared_ptr<ResultSlot> result; // null for posted messages
    };

    // Reads the status handler's add-on info (computed when not cached) and keeps
    // what the identification getters answer from; false without a status handler
    // or when the info is partial.
    bool ReadAddonInfo(Json::Value& info);
    // "SERVER_VERSION" of the kept add-on info, when it is complete and has one.
    std::optional<std::string> KnownServerVersion();

    bool Enqueue(UserMessage kind, int value, void* data, std::shared_ptr<ResultSlot> result, const char* caller);
    void Notify();
    int DispatchGuarded(UserMessage kind, int value, void* data);
    int AnswerCredentialsCall(const CredentialsCall& call);
    void ArchiveOldLogs();
    // The archive of DecorateIfcExport: the decorated file and the report.
    static void WriteDecoratedArchive(const std::wstring& archivePath, const std::wstring& memberName,
        IfcStepFile& file, const IfcExport& decorator, ProgressOperation& progress);
    void CreateHiddenWindow();
    void RegisterElementRoutes();
    void StartUIDHashWorker();
    static void UIDHashWorker(void* addon);
    // The listener operations for the queue's messages 14 to 16.
    int HandleItemsMessage(UserMessage kind, void* data);
    // To the main thread through the queue, or at once (see NotifyItemsListenerCollect);
    // emptyList (when given) runs for a non-zero answer of the queue.
    int RouteItemsMessage(UserMessage kind, void* list, const std::function<void()>& emptyList);
    // Follows the foreground window: the host's main window to the front or a
    // window of another process.
    void ForegroundChanged(std::uintptr_t window, bool ownProcess);
    void InstallForegroundListener();
    void StopItemsChecks();

    std::string m_windowClassName;
    std::atomic<long long> m_mainThreadId;
    void* m_mainWindow = nullptr;
    std::uint64_t m_hiddenWindow = 0;
    bool m_testMode = false;
    std::wstring m_uidHash;
    std::string m_addonId;
    // What the getters answer from, kept each time the add-on info is read (by
    // InitAddon and InitServerInfo). The getters run on any thread, some under
    // the bridge controller's or the plug-in manager's lock, while the status
    // routes reach both under the status handler's lock: they take only this one.
    struct KeptAddonInfo {
        bool complete = false;
        std::string name;
        std::optional<std::string> serverVersion;
    };
    KeptAddonInfo m_keptInfo;
    MTUtils::Mutex m_keptInfoLock;
    std::string m_brand;
    std::string m_software = "archicad";
    std::string m_serverUrl;
    AccessTokenList m_tokens;
    std::unique_ptr<ElementHandlerBase> m_elementHandler;
    std::unique_ptr<CAddOnLogic> m_bridge;
    std::unique_ptr<AttributeHandlerBase> m_attributeHandler;
    std::unique_ptr<StatusHandlerBase> m_statusHandler;
    std::unique_ptr<CustomDataHandler> m_customDataHandler;
    std::vector<std::unique_ptr<MHTTPRequestHandler>> m_handlers;
    bool m_marshalRequests;
    bool m_marshalProcessing;
    int m_itemsCheckInterval;
    std::deque<QueuedUserMessage> m_queue;
    // Written under m_mutex; a sender reads it without.
    std::atomic<bool> m_stopping = false;
    bool m_drainScheduled = false;
    MTUtils::Mutex m_mutex;
    MTUtils::CondVar m_condition;
    KXVersion m_version;
    std::unique_ptr<MTUtils::Thread> m_uidWorker;
    bool m_uidWorkerRunning = false;
    std::unique_ptr<CProgressWindowBase> m_progressWindow;
    ProgressOperation* m_currentProgress = nullptr;
    std::unique_ptr<PluginManager> m_pluginManager;
    // What ProcessFilesOfDirectoryDebug queued: kept with the add-on, since
    // nobody waits for the main thread to have run it.
    struct DebugDirectoryRun {
        std::wstring result;
        DirectoryCall call;
    };
    std::vector<std::unique_ptr<DebugDirectoryRun>> m_debugRuns;
    std::atomic<MProjectItemsVersionListener*> m_itemsListener{nullptr};
    std::unique_ptr<VersionedItemsHandler> m_ownItemsListener;
    std::unique_ptr<PeriodicDataChecker> m_itemsChecker;
    std::function<long long()> m_itemsCheckClock;
    std::uint64_t m_foregroundListener = 0;
    // Whether the host's main window is in front, as the foreground changes told.
    bool m_hostInFront = false;
};
