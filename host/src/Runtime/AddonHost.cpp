/*
 * Runs the add-on host: it claims the one host slot of the process, loads add-ons and moves each
 * through its phases, and passes project events, selections and command calls on to them. The
 * phase decides what may happen to an add-on: Initialize takes only registered ones, Shutdown only
 * registered or running ones, and lookups by token or id pass over declined and unloaded ones.
 * Entries stay in the add-on list until the host is destroyed, so their pointers and names outlive
 * an unload. Tear-down follows a strict order, with queued work run and registrations dropped
 * before a library is closed, because both can lead into the add-on's code.
 */
#include "Runtime/AddonHost.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "Api/ErrorCodes.h"
#include "DG/DialogScript.h"
#include "GS/UniString.h"
#include "Platform/HostLoop.h"
#include "Platform/WindowFocus.h"
#include "Runtime/EscapedExceptions.h"

namespace HostRuntime {

namespace {

// Read by the platform's report log from any thread.
std::atomic<AddonHost*> g_current{nullptr};
// Numbers the hosts of the process. A queued call keeps its host's number, which tells that host
// from a later one even if both were to live at the same address.
std::uint64_t g_lastSerial = 0;

// Tokens are unique in the process, so a table an earlier host handed out names
// no add-on of a later host.
std::atomic<Host::ModuleToken> g_lastToken{0};

// The pointer is loaded once, so the test and the call use the same host; a line reported while no
// host runs is dropped.
void RecordPlatformReport(const char* function, const std::string& line)
{
    if (AddonHost* host = g_current.load())
        host->Record().PlatformReport(function, line);
}

// Declined and unloaded add-ons stay in the list, so the lookups that lead to calls into an add-on
// have to filter them out.
bool IsPresent(const LoadedAddon& addon)
{
    return addon.Phase() != AddonPhase::Declined && addon.Phase() != AddonPhase::Unloaded;
}

} // namespace

bool KeepsRecords()
{
    const AddonHost* host = g_current.load();
    return host == nullptr || host->Options().keepRecords;
}

AddonHost::AddonHost(HostOptions options)
    : m_options(std::move(options)), m_serial(++g_lastSerial), m_record(m_options.echo, m_options.keepRecords)
{
    AddonHost* none = nullptr;
    // The slot is claimed before the process-wide log, key sink and user interface are touched. A
    // second host therefore throws while the first one's settings are still in force, and as its
    // destructor does not run, they stay so.
    if (!g_current.compare_exchange_strong(none, this))
        throw std::logic_error("another add-on host is running in this process");
    Platform::HostLoop::MakeCurrentThreadMain();
    Platform::SetReportLog(&RecordPlatformReport);
    DG::DialogScript::KeepRecords(m_options.keepRecords);
    m_mainWindow = Platform::WindowTable::CreateTopLevelWindow("KorvexHostMainWindow", m_options.mainWindowTitle);
    Platform::WindowFocus::SetForeground(m_mainWindow);
    m_keys = std::make_shared<KeyRecorder>(m_mainWindow, m_options.keepRecords);
    // The sink found here is kept and put back by the destructor, as is the user interface below.
    m_previousKeySink = Platform::SetKeyInputSink(m_keys);
    if (m_options.scriptedUserInterface) {
        m_userInterface = std::make_shared<Platform::ScriptedLoginUserInterface>();
        m_userInterface->ExpectEveryDialog(true);
        m_previousUserInterface = Platform::SetUserInterface(m_userInterface);
    }
}

AddonHost::~AddonHost()
{
    // Comes first because the add-ons' unload code and the queued calls may still need the window,
    // the key sink and Current(). For the same reason the host slot is given up last.
    Shutdown();
    if (m_userInterface)
        Platform::SetUserInterface(m_previousUserInterface);
    Platform::SetKeyInputSink(m_previousKeySink);
    Platform::WindowTable::Destroy(m_mainWindow);
    Platform::ClearReportLog(&RecordPlatformReport);
    DG::DialogScript::KeepRecords(true);
    g_current.store(nullptr);
}

AddonHost* AddonHost::Current()
{
    return g_current.load();
}

std::string AddonHost::Load(const std::filesystem::path& file)
{
    const std::string name = file.stem().string();
    // The name stays taken after an add-on was declined or unloaded, as its entry is still in the
    // list; such a file cannot be loaded again by the same host.
    if (Find(name) != nullptr)
        return file.string() + ": an add-on named " + name + " is loaded already";
    std::string error;
    // The token is used up even when opening fails, which leaves gaps in the numbering but never a
    // token given out twice.
    std::unique_ptr<LoadedAddon> opened = LoadedAddon::Open(file, ++g_lastToken, m_options.emptySlots, error);
    if (!opened)
        return error;
    // The entry is in the list before the add-on's own code is called, so Find already reaches it
    // during those calls. The reference stays good when the list grows, because the list holds
    // pointers and not the add-ons themselves.
    LoadedAddon& addon = *m_addons.emplace_back(std::move(opened));
    GS::UniString displayName;
    GS::UniString description;
    // The record points at the two local strings, which the add-on fills during the call;
    // SetDescription can take them only afterwards.
    Host::EnvironmentRecord environment{m_options.serverApplication, &displayName, &description};
    const API_AddonType type = addon.CallCheckEnvironment(&environment);
    addon.SetDescription(displayName, description);
    if (type != Host::AddonNormal) {
        addon.SetPhase(AddonPhase::Declined);
        if (m_options.closeLibraries)
            addon.CloseLibrary();
        return file.string() + ": declined to load (add-on type " + std::to_string(type) + ")";
    }
    addon.SetPhase(AddonPhase::Registering);
    const GSErrCode registered = addon.CallRegisterInterface();
    // The phase moves on whatever RegisterInterface answered. An add-on that answered an error is
    // reported to the caller, yet Initialize and Shutdown still treat it as registered.
    addon.SetPhase(AddonPhase::Registered);
    return registered == NoError ? std::string() : file.string() + ": RegisterInterface answered " + std::to_string(registered);
}

std::vector<std::string> AddonHost::LoadFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code forms do not throw for a folder that cannot be read. The extension is
    // compared exactly, so on this test "A.APX" is passed over.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".apx")
            files.push_back(it->path());
    // An error part of the way through also ends here, before the first file is loaded, so a
    // folder is never loaded from an incomplete listing.
    if (error)
        return {folder.string() + ": " + error.message()};
    // A directory iterator gives no particular order. Sorting makes the load order repeatable, and
    // HostOrder builds on it.
    std::sort(files.begin(), files.end());
    std::vector<std::string> failures;
    for (const std::filesystem::path& file : files)
        if (std::string failure = Load(file); !failure.empty())
            failures.push_back(failure);
    return failures;
}

// Names that are not loaded are skipped, and an add-on already placed by name is not added again.
// With the default options and A, KorvexFakeBase, B loaded in that order, the result is
// KorvexFakeBase, A, B.
std::vector<LoadedAddon*> AddonHost::HostOrder() const
{
    std::vector<LoadedAddon*> order;
    for (const std::string& name : m_options.initializeFirst)
        if (LoadedAddon* addon = Find(name))
            order.push_back(addon);
    for (const auto& addon : m_addons)
        if (std::find(order.begin(), order.end(), addon.get()) == order.end())
            order.push_back(addon.get());
    return order;
}

std::vector<std::pair<std::string, GSErrCode>> AddonHost::Initialize()
{
    std::vector<std::pair<std::string, GSErrCode>> results;
    // The loop runs over a list made beforehand, so an add-on loaded meanwhile does not disturb
    // it. The phase test lets Initialize be called again: running add-ons are skipped and only
    // those still waiting are taken.
    for (LoadedAddon* addon : HostOrder()) {
        if (addon->Phase() != AddonPhase::Registered)
            continue;
        // Stopping leaves this add-on and the later ones in the Registered phase, from which
        // Shutdown still unloads them.
        if (m_options.initializing && !m_options.initializing(addon->Name()))
            break;
        addon->SetPhase(AddonPhase::Initializing);
        m_initializationOrder.push_back(addon->Name());
        results.emplace_back(addon->Name(), addon->CallInitialize());
        // An error from the add-on is only handed back in the results; it counts as running all
        // the same and takes part in Shutdown.
        addon->SetPhase(AddonPhase::Running);
    }
    return results;
}

// The registrations are dropped after the add-on's unload call, so it can still use or withdraw
// them itself during that call. They must be gone before the library is closed, as they hold
// function pointers into it.
void AddonHost::Unload(LoadedAddon& addon)
{
    addon.SetPhase(AddonPhase::Unloading);
    addon.CallUnloadAddon();
    addon.SetPhase(AddonPhase::Unloaded);
    m_commands.Forget(addon.Token());
    m_menus.Forget(addon.Token());
    m_notifications.Forget(addon.Token());
    std::erase_if(m_modelessWindows, [&addon](const auto& window) { return window.second.token == addon.Token(); });
}

void AddonHost::Shutdown()
{
    if (m_shutDown)
        return;
    // Set before add-on code runs, so a nested call to Shutdown returns at once. The destructor's
    // call after an explicit Shutdown likewise does nothing.
    m_shutDown = true;
    // Work queued earlier runs while the add-ons it may call are still loaded.
    Platform::HostLoop::Drain();
    std::vector<LoadedAddon*> order = HostOrder();
    std::reverse(order.begin(), order.end());
    for (LoadedAddon* addon : order)
        if (addon->Phase() == AddonPhase::Registered || addon->Phase() == AddonPhase::Running) {
            if (m_options.unloading)
                m_options.unloading(addon->Name());
            Unload(*addon);
        }
    // What the add-ons queued while they went away runs while their code is still there.
    Platform::HostLoop::Drain();
    if (m_options.closeLibraries)
        for (LoadedAddon* addon : order)
            addon->CloseLibrary();
}

LoadedAddon* AddonHost::Find(const std::string& name) const
{
    for (const auto& addon : m_addons)
        if (addon->Name() == name)
            return addon.get();
    return nullptr;
}

LoadedAddon* AddonHost::FindByToken(Host::ModuleToken token) const
{
    for (const auto& addon : m_addons)
        if (addon->Token() == token && IsPresent(*addon))
            return addon.get();
    return nullptr;
}

LoadedAddon* AddonHost::FindById(const Host::ModuleId& id) const
{
    for (const auto& addon : m_addons)
        if (addon->Id() == id && IsPresent(*addon))
            return addon.get();
    return nullptr;
}

std::vector<LoadedAddon*> AddonHost::Addons() const
{
    std::vector<LoadedAddon*> addons;
    for (const auto& addon : m_addons)
        addons.push_back(addon.get());
    return addons;
}

void AddonHost::OpenProject(HostProject::Project project)
{
    // The old project is closed first, so handlers are told of its end while it is still there.
    // The new one is in place, with an empty undo stack, before the open event goes out, because
    // handlers may read it at once.
    CloseProject();
    m_project = std::move(project);
    m_project->KeepJournals(m_options.journalCalls);
    m_undo.Clear();
    SendProjectEvent(Host::ProjectOpen);
    SendProjectEvent(Host::LibrariesLoaded);
}

void AddonHost::NewProject()
{
    CloseProject();
    m_project.emplace();
    m_project->KeepJournals(m_options.journalCalls);
    m_undo.Clear();
    SendProjectEvent(Host::ProjectNew);
    SendProjectEvent(Host::LibrariesLoaded);
}

void AddonHost::CloseProject()
{
    if (!m_project)
        return;
    // Sent before the reset, so handlers can still read the project that is closing. Without an
    // open project no event is sent at all.
    SendProjectEvent(Host::ProjectClose);
    m_project.reset();
    m_undo.Clear();
}

GSErrCode AddonHost::InvokeMenu(const std::string& addon, Int16 menuResId, Int32 itemIndex)
{
    return m_menus.Invoke(addon, menuResId, itemIndex);
}

// Replaces the whole selection, keeping the order of first mention. For {a, b, a, x} with x not in
// the project, the selection becomes {a, b} and the entry count 2. Handlers are told even when the
// result is empty or the same as before.
void AddonHost::Select(const std::vector<API_Guid>& guids)
{
    if (!m_project)
        return;
    std::vector<API_Guid>& selection = m_project->Selection();
    selection.clear();
    for (const API_Guid& guid : guids)
        if (std::as_const(*m_project).FindElement(guid) != nullptr && std::find(selection.begin(), selection.end(), guid) == selection.end())
            selection.push_back(guid);
    Host::SelectionInfo info;
    info.kind = selection.empty() ? Host::SelectionEmpty : Host::SelectionElements;
    info.entryCount = static_cast<Int32>(selection.size());
    m_notifications.SendSelection(info);
}

void AddonHost::SendProjectEvent(Host::ProjectEvent event, Int32 parameter)
{
    m_notifications.SendProjectEvent(event, parameter);
}

void AddonHost::SendViewEvent(const Host::ViewEvent& event)
{
    m_notifications.SendViewEvent(event);
}

// The headers are copied out before the handlers run, so the list they are told of stays fixed
// while they change elements. GUIDs without an element are left out, and without a project the
// list is empty.
void AddonHost::SendElementEvents(Host::ElementEvent code, const std::vector<API_Guid>& guids)
{
    std::vector<Host::ElementHeader> headers;
    for (const API_Guid& guid : guids)
        if (const HostProject::ProjectElement* element = m_project ? m_project->FindElement(guid) : nullptr)
            headers.push_back(element->record.header);
    const UndoStack::Joined joined(m_undo);
    m_notifications.SendElementEvents(code, headers);
}

GSErrCode AddonHost::CallCommand(const Host::ModuleId& target, GSType command, Int32 version, GSHandle parameters, GSPtr result)
{
    return CallCommandFrom(nullptr, target, command, version, parameters, result, true);
}

GSErrCode AddonHost::CallCommandFrom(const LoadedAddon* caller, const Host::ModuleId& target, GSType command,
    Int32 version, GSHandle parameters, GSPtr result, bool silent)
{
    // Tested before the target is looked up, so an add-on that calls itself gets this answer. A
    // null caller skips the test, which is how queued calls may reach the add-on that queued them.
    if (caller != nullptr && caller->Id() == target)
        return APIERR_MODULCMDMINE;
    if (FindById(target) == nullptr)
        return APIERR_MODULNOTINSTALLED;
    Host::ModulCommandHandler handler = nullptr;
    if (const GSErrCode resolved = m_commands.Resolve(target, command, version, &handler); resolved != NoError)
        return resolved;
    return Shielded<GSErrCode>("an add-on command", APIERR_GENERAL, [&]() { return handler(parameters, result, silent); });
}

GSErrCode AddonHost::QueueEventLoopCall(const Host::ModuleId& target, GSType command, Int32 version,
    GSHandle parameters, bool disposeParameters, Host::EventLoopCallDone done)
{
    // Resolved here only to accept or refuse the request. CallCommandFrom resolves it again when
    // the call runs, because the target may be unloaded in between; `done` is then given that
    // error.
    Host::ModulCommandHandler handler = nullptr;
    if (FindById(target) == nullptr)
        return APIERR_MODULNOTINSTALLED;
    if (const GSErrCode resolved = m_commands.Resolve(target, command, version, &handler); resolved != NoError)
        return resolved;
    // The number is captured instead of `this`, since the queue belongs to the process and may
    // outlive the host. If the host has gone or another has taken its place, the call is dropped
    // without running `done`, whose code may have gone with its library.
    const std::uint64_t serial = m_serial;
    Platform::HostLoop::PostCall([serial, target, command, version, parameters, disposeParameters, done]() {
        AddonHost* host = Current();
        if (host == nullptr || host->m_serial != serial)
            return;
        const GSErrCode result = host->CallCommandFrom(nullptr, target, command, version, parameters, nullptr, true);
        // The parameters are released after the command and before `done`, so `done` must not read
        // them when disposal was asked for.
        if (disposeParameters && parameters != nullptr)
            host->m_parameters.Dispose(parameters);
        if (done != nullptr)
            done(result);
    });
    return NoError;
}

GSErrCode AddonHost::RegisterModelessWindow(Host::ModuleToken token, Int32 referenceId, Host::ModelessCallback callback,
    GSFlags flags, const API_Guid& guid)
{
    // The ids are shared by all add-ons. emplace leaves an existing entry alone, so a second
    // registration of an id fails and the first callback stays in use, even if the same add-on
    // asks twice.
    return m_modelessWindows.emplace(referenceId, ModelessWindow{token, callback, flags, guid}).second ? NoError
                                                                                                      : APIERR_WINDEXIST;
}

GSErrCode AddonHost::UnregisterModelessWindow(Host::ModuleToken token, Int32 referenceId)
{
    auto found = m_modelessWindows.find(referenceId);
    // A window of another add-on is answered like an unknown one, so an add-on can remove only its
    // own.
    if (found == m_modelessWindows.end() || found->second.token != token)
        return APIERR_WINDNOTEXIST;
    m_modelessWindows.erase(found);
    return NoError;
}

GSErrCode AddonHost::SendModelessMessage(Int32 referenceId, Int32 message, void* parameter)
{
    auto found = m_modelessWindows.find(referenceId);
    if (found == m_modelessWindows.end())
        return APIERR_WINDNOTEXIST;
    return found->second.callback(referenceId, message, parameter);
}

} // namespace HostRuntime
