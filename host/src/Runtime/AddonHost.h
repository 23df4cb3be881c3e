#pragma once
// The add-on host: loads add-ons and drives them through their life in the host's
// order, serves their host calls with an in-memory project, and lets a person (or
// a test) act on it: open and close projects, choose menu items, select elements,
// call add-on commands. One host runs at a time in a process (Current); it runs
// on the thread that constructs it, which becomes the main thread of the
// process's HostLoop.
//
// Life of an add-on: Load opens it, hands over the function table, asks
// CheckEnvironment (only Host::AddonNormal is loaded on) and has it register its
// interface; Initialize then initialises every registered add-on in the host
// order (the add-ons named in HostOptions::initializeFirst first, in that order,
// then the others in load order); Shutdown unloads them in the reverse order.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Api/CommandTypes.h"
#include "Api/NotificationTypes.h"
#include "Platform/ScriptedLoginUserInterface.h"
#include "Platform/WindowTable.h"
#include "Project/Project.h"
#include "Runtime/CommandRegistry.h"
#include "Runtime/HostRecord.h"
#include "Runtime/KeyRecorder.h"
#include "Runtime/LoadedAddon.h"
#include "Runtime/MenuRegistry.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/ParameterLists.h"
#include "Runtime/SelectorTable.h"
#include "Runtime/UndoStack.h"

namespace HostRuntime {

struct HostOptions {
    // File names without extension of the add-ons to initialise first, in order.
    std::vector<std::string> initializeFirst{"KorvexBase", "KorvexFakeBase"};
    // Slots of the function table to leave empty (services the host does not offer).
    std::set<std::size_t> emptySlots;
    // Close each add-on's library after it was unloaded.
    bool closeLibraries = true;
    // Answer dialogs from scripts (Platform::ScriptedLoginUserInterface and
    // DG::DialogScript), recording unexpected ones; else dialogs are headless.
    bool scriptedUserInterface = true;
    // The server application kind the environment record tells CheckEnvironment
    // (1: the host application itself).
    Int32 serverApplication = 1;
    // Add-on commands whose registration, or whose handler's installation, the
    // host refuses with APIERR_REFUSEDPAR (to see how add-ons meet a failure).
    std::set<GSType> refusedRegistrations;
    std::set<GSType> refusedInstallations;
    // Echo debug output, reports and beeps to standard error.
    bool echo = false;
    // Keep the open project's call journals (HostProject::Project::ReadCalls and
    // HostProject::ProjectJournals), for tests; korvex-host, which serves people
    // for hours, does not.
    bool journalCalls = true;
    // Keep what the host showed and was asked for the tests that read it: its
    // record (HostRecord), the dialogs shown with their failures
    // (DG::DialogScript, DG::FileDialog) and the palette calls (DG::Palettes),
    // the user-interface and utility calls (Interface(), Utilities()), the
    // application calls (Application().calls), the keys sent (KeyRecorder) and
    // the exceptions that escaped an add-on (EscapedExceptions). korvex-host
    // keeps none of it: each would grow with every request a page of the web
    // interface makes (a process window's steps for every package processed).
    bool keepRecords = true;
    std::string mainWindowTitle = "Korvex host";
    // Told the name of each add-on as Initialize begins to initialise it
    // (korvex-host names the add-on its start waits for); answering false leaves
    // it and the add-ons after it uninitialised (korvex-host was told to stop).
    std::function<bool(const std::string& addon)> initializing;
    // Told the name of each add-on as Shutdown begins to unload it (korvex-host's
    // exit names the add-on that holds it).
    std::function<void(const std::string& addon)> unloading;
};

// Whether the running host keeps its records (HostOptions::keepRecords); they
// are kept while no host runs. Safe on any thread.
bool KeepsRecords();

class AddonHost {
public:
    explicit AddonHost(HostOptions options = {});
    ~AddonHost();
    AddonHost(const AddonHost&) = delete;
    AddonHost& operator=(const AddonHost&) = delete;

    // The running host; null when there is none.
    static AddonHost* Current();

    // Empty when the add-on was loaded and registered; else why not.
    std::string Load(const std::filesystem::path& file);
    // Loads every ".apx" file of the folder, in name order; answers the failures.
    std::vector<std::string> LoadFolder(const std::filesystem::path& folder);
    // Initialises every registered add-on in the host order (until
    // HostOptions::initializing answers false); answers their results.
    std::vector<std::pair<std::string, GSErrCode>> Initialize();
    // Runs what is queued, unloads every add-on in the reverse order and closes them.
    void Shutdown();

    LoadedAddon* Find(const std::string& name) const;
    LoadedAddon* FindByToken(Host::ModuleToken token) const;
    // An add-on that is loaded and not declined or unloaded.
    LoadedAddon* FindById(const Host::ModuleId& id) const;
    std::vector<LoadedAddon*> Addons() const;
    const std::vector<std::string>& InitializationOrder() const { return m_initializationOrder; }

    bool HasProject() const { return m_project.has_value(); }
    HostProject::Project& GetProject() { return *m_project; }
    // Closes an open project first; then tells of the open and of the libraries loaded.
    void OpenProject(HostProject::Project project);
    void NewProject();
    void CloseProject();

    GSErrCode InvokeMenu(const std::string& addon, Int16 menuResId, Int32 itemIndex);
    // Sets the selection (GUIDs of elements that exist) and tells the selection handlers.
    void Select(const std::vector<API_Guid>& guids);
    void SendProjectEvent(Host::ProjectEvent event, Int32 parameter = 0);
    void SendViewEvent(const Host::ViewEvent& event);
    void SendElementEvents(Host::ElementEvent code, const std::vector<API_Guid>& guids);
    // Calls an add-on command as the host itself would (no calling add-on).
    GSErrCode CallCommand(const Host::ModuleId& target, GSType command, Int32 version, GSHandle parameters, GSPtr result);

    // The command call of an add-on (ACAPI_Command_Call); `caller` null for the host.
    GSErrCode CallCommandFrom(const LoadedAddon* caller, const Host::ModuleId& target, GSType command, Int32 version,
        GSHandle parameters, GSPtr result, bool silent);
    // Queues a command call to run from the event loop; the checks of a direct call
    // (but a call to the add-on itself is allowed) decide whether it is accepted.
    GSErrCode QueueEventLoopCall(const Host::ModuleId& target, GSType command, Int32 version, GSHandle parameters,
        bool disposeParameters, Host::EventLoopCallDone done);

    // Modeless windows (palettes) that add-ons register by a reference id:
    // APIERR_WINDEXIST for an id in use, APIERR_WINDNOTEXIST for an unknown one.
    GSErrCode RegisterModelessWindow(Host::ModuleToken token, Int32 referenceId, Host::ModelessCallback callback,
        GSFlags flags = 0, const API_Guid& guid = API_Guid{});
    GSErrCode UnregisterModelessWindow(Host::ModuleToken token, Int32 referenceId);
    // Sends a message to the registered window's callback; APIERR_WINDNOTEXIST without one.
    GSErrCode SendModelessMessage(Int32 referenceId, Int32 message, void* parameter);
    struct ModelessWindow {
        Host::ModuleToken token;
        Host::ModelessCallback callback;
        GSFlags flags;
        API_Guid guid;
    };
    const std::map<Int32, ModelessWindow>& ModelessWindows() const { return m_modelessWindows; }

    const HostOptions& Options() const { return m_options; }
    CommandRegistry& Commands() { return m_commands; }
    MenuRegistry& Menus() { return m_menus; }
    NotificationCenter& Notifications() { return m_notifications; }
    ParameterLists& Parameters() { return m_parameters; }
    UndoStack& Undo() { return m_undo; }
    HostRecord& Record() { return m_record; }
    const SelectorTable& Selectors() const { return m_selectors; }
    Platform::WindowHandle MainWindow() const { return m_mainWindow; }
    // The key input sent while this host runs (to its main window, which has the focus).
    KeyRecorder& Keys() { return *m_keys; }
    // The scripted provider when HostOptions::scriptedUserInterface is set; else null.
    Platform::ScriptedLoginUserInterface* UserInterface() const { return m_userInterface.get(); }

private:
    std::vector<LoadedAddon*> HostOrder() const;
    void Unload(LoadedAddon& addon);

    HostOptions m_options;
    std::uint64_t m_serial;
    std::vector<std::unique_ptr<LoadedAddon>> m_addons;
    std::vector<std::string> m_initializationOrder;
    std::optional<HostProject::Project> m_project;
    CommandRegistry m_commands;
    MenuRegistry m_menus;
    NotificationCenter m_notifications;
    ParameterLists m_parameters;
    UndoStack m_undo;
    HostRecord m_record;
    SelectorTable m_selectors;
    Platform::WindowHandle m_mainWindow = Platform::NoWindow;
    std::map<Int32, ModelessWindow> m_modelessWindows;
    std::shared_ptr<Platform::ScriptedLoginUserInterface> m_userInterface;
    std::shared_ptr<Platform::UserInterface> m_previousUserInterface;
    std::shared_ptr<KeyRecorder> m_keys;
    std::shared_ptr<Platform::KeyInputSink> m_previousKeySink;
    bool m_shutDown = false;
};

} // namespace HostRuntime
