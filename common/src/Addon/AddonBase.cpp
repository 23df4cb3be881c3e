#include "Addon/AddonBase.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include <json/value.h>

#include "Addon/AddonWaits.h"
#include "Addon/AttributeHandlerBase.h"
#include "Addon/CAddOnLogic.h"
#include "Addon/CKorvexUpdater.h"
#include "Addon/CProgressWindowBase.h"
#include "Addon/CustomDataHandler.h"
#include "Addon/ElementHandlerBase.h"
#include "Addon/FileHandler.h"
#include "Addon/IElementHandler.h"
#include "Addon/StatusHandlerBase.h"
#include "Addon/PeriodicDataChecker.h"
#include "Addon/UndoableOperation.h"
#include "Addon/VersionedItemsHandler.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Crypto/MD5.h"
#include "Diagnostics/CrashGuard.h"
#include "Diagnostics/exceptions.h"
#include "Formats/PCUIDGenerator.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/StopRequest.h"
#include "MTUtils/Thread.h"
#include "MTUtils/UnlockedSection.h"
#include "Network/HTTPRequest.h"
#include "Platform/HostLoop.h"
#include "Platform/Processes.h"
#include "Platform/SystemInfo.h"
#include "Platform/WindowFocus.h"
#include "Platform/WindowTable.h"
#include "Plugins/PluginManager.h"
#include "Library/utils.h"

namespace {

// The add-on whose hidden window takes the notifications: set by InitAddon,
// cleared by StopConcurrentServices.
std::atomic<AddonBase*> g_currentAddon{nullptr};

// The MD5 of empty input: the machine identifier could not be read.
constexpr const char* EmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";
// GetUIDHash waits for the worker in slices of this many milliseconds; between
// two it looks whether the calling thread was asked to stop (on the host's main
// thread: whether the process stops), which nothing else would wake it for.
constexpr int UIDHashSliceMs = 100;

// The host's version until its add-on info tells it.
constexpr const wchar_t* UnknownApplicationVersion = L"unknown";

std::wstring& CachedApplicationVersion()
{
    static std::wstring version = UnknownApplicationVersion;
    return version;
}

// Guards the cached version, which the bridge launch and the items-version
// checker read from their own threads.
MTUtils::Mutex& ApplicationVersionLock()
{
    static MTUtils::Mutex lock;
    return lock;
}

// A member of the add-on info as text: numbers in their JSON form; absent, null,
// objects and arrays empty.
std::string MemberText(const Json::Value& info, const char* member)
{
    const Json::Value& value = info[member];
    return value.isNull() || value.isObject() || value.isArray() ? std::string() : value.asString();
}

std::string OrEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

// The hidden window's procedure: a queue notification goes to the current add-on.
// The handling runs under the crash guard, as menu commands and thread bodies
// do: a fault in a main-thread request writes the exception log before it goes
// on to the host.
bool korvexNewWndProc(const Platform::WindowMessage& message)
{
    KX_LOG_AS(false, "AddonBase::korvexNewWndProc", "SCOPE STARTED korvexNewWndProc {0} wPARAM {1} lParam {2}",
        message.message, message.wParam, message.lParam);
    bool handled = false;
    RunCrashGuarded([&message, &handled]() {
        if (message.message != AddonBase::QueueNotification || message.wParam != AddonBase::QueueNotificationParam)
            return;
        AddonBase* addon = g_currentAddon.load();
        handled = addon != nullptr && addon->OnQueueNotification();
    });
    KX_LOG_AS(false, "AddonBase::korvexNewWndProc", "SCOPE FINISHED ExecuteAddonCommand korvexNewWndProc {0}",
        message.message);
    return handled;
}

// Whether the log file is one that another host still writes: its name ends in
// "_<process id>.log" and that process runs. Moving it away would lose its lines.
bool IsLogOfOtherRunningHost(const std::wstring& file)
{
    const size_t end = file.rfind(L".log");
    const size_t underscore = file.rfind(L'_', end);
    if (end == std::wstring::npos || underscore == std::wstring::npos || end == underscore + 1)
        return false;
    const std::wstring digits = file.substr(underscore + 1, end - underscore - 1);
    if (!std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return false;
    const long long id = CUtils::ToLongLong(digits, 10, 0);
    return id != Platform::CurrentProcessId() && Platform::ProcessExists(id);
}

} // namespace

const AddonBase::ElementRoute AddonBase::ElementRoutes[13] = {
    {EElementWall, L"element/wall/(id)"},
    {EElementSlab, L"element/slab/(id)"},
    {EElementDoor, L"element/door/(id)"},
    {EElementWindow, L"element/window/(id)"},
    {EElementColumn, L"element/column/(id)"},
    {EElementBeam, L"element/beam/(id)"},
    {EElementRoof, L"element/roof/(id)"},
    {EElementShell, L"element/shell/(id)"},
    {EElementSkylight, L"element/skylight/(id)"},
    {EElementLamp, L"element/lamp/(id)"},
    {EElementObject, L"element/object/(id)"},
    {EElementOpening, L"element/opening/(id)"},
    {EElementZone, L"element/zone/(id)"},
};

AddonBase::AddonBase(bool marshalRequests, bool marshalProcessing, int itemsCheckInterval, KXVersion version)
    : HTTPServer(ServerName)
    , m_mainThreadId(CUtils::GetCurrentThreadId())
    , m_marshalRequests(marshalRequests)
    , m_marshalProcessing(marshalProcessing)
    , m_itemsCheckInterval(itemsCheckInterval)
    , m_version(version)
{
    ArchiveOldLogs();
    KX_LOG(false, "AddonBase::AddonBase");
}

AddonBase::~AddonBase()
{
    if (m_hiddenWindow != 0)
        Platform::WindowTable::Destroy(m_hiddenWindow);
    StopConcurrentServices();
    // The checker's thread uses the listener, which uses the attribute handler.
    m_itemsChecker.reset();
    m_ownItemsListener.reset();
    // The routes borrow the handlers below: no request may run in them any more.
    StopServer();
    m_pluginManager.reset();
    m_bridge.reset();
    m_elementHandler.reset();
    m_attributeHandler.reset();
    m_statusHandler.reset();
    m_customDataHandler.reset();
    m_handlers.clear();
    m_progressWindow.reset();
    // The files left for the bridge and the downloads go with the add-on.
    CUtils::ClearTempDir();
}

void AddonBase::ArchiveOldLogs()
{
    const std::wstring folder = CUtils::GetProgramDataKorvexPath() + L"/" + CUtils::GetModuleId(false) + L"/Logs";
    std::vector<std::wstring> files;
    CUtils::GetFilesInDirectory(files, folder);
    for (const std::wstring& file : files) {
        if (file.find(L".log") == std::wstring::npos || IsLogOfOtherRunningHost(file))
            continue;
        if (CUtils::CopyFileToPath(file, folder + L"/archive"))
            CUtils::DeleteFileKX(file);
    }
}

void AddonBase::InitAddon(void* mainWindow, const char* software, const char* brand, const char* serverUrl,
    bool hideOnClose)
{
    StartUIDHashWorker();
    m_mainThreadId = CUtils::GetCurrentThreadId();
    m_mainWindow = mainWindow;
    g_currentAddon.store(this);
    m_brand = OrEmpty(brand);
    m_windowClassName = m_brand.empty() ? DefaultWindowClass : m_brand;
    CreateHiddenWindow();
    InstallForegroundListener();
    if (software && *software)
        m_software = software;
    m_serverUrl = OrEmpty(serverUrl);
    m_bridge = std::make_unique<CAddOnLogic>(this, mainWindow, m_software, m_brand, m_serverUrl, hideOnClose);
    m_bridge->ObtainStoragePassword();
    m_statusHandler.reset(InitStatusHandler());
    Json::Value info;
    ReadAddonInfo(info);
    m_addonId = CUtils::WstringToStringUTF8(GetAddonName());
    if (!m_brand.empty())
        m_addonId += "_" + m_brand;
    CUtils::ClearTempDir();
    m_progressWindow.reset(CreateProgressWindow(mainWindow));
    m_pluginManager = CreatePluginManager();
}

void AddonBase::AddonFinished()
{
    CKorvexUpdater updater;
    updater.RunUpdaterExecutable(CUtils::GetModuleId(false));
}

void AddonBase::CreateHiddenWindow()
{
    m_hiddenWindow = Platform::WindowTable::CreateMessageWindow(m_windowClassName, m_windowClassName, korvexNewWndProc);
    if (m_hiddenWindow == Platform::NoWindow)
        throw KXException(0, "Failed to initialize handler window");
}

void AddonBase::InitServer(int startPort, int portCount, const void* certificate, int certificateLength,
    const void* key, int keyLength)
{
    StartServer(true, startPort, portCount, certificate, certificateLength, key, keyLength);
    // The index page lists the routes in this order: files, attributes, elements.
    m_handlers.push_back(std::make_unique<FileHandler>(*this));
    m_attributeHandler.reset(InitAttributeHandler());
    if (m_attributeHandler)
        m_attributeHandler->Bind(this);
    m_elementHandler.reset(InitElementHandler());
    if (m_elementHandler)
        RegisterElementRoutes();
    m_customDataHandler.reset(InitCustomDataHandler(m_addonId));
    InitAdditionalHandlers(m_handlers);
    InitServerInfo();
}

void AddonBase::RegisterElementRoutes()
{
    m_elementHandler->Bind(this);
    for (const ElementRoute& route : ElementRoutes) {
        const TElementType kind = static_cast<TElementType>(route.kind);
        IElementHandler* handler = m_elementHandler->GetInterface(kind);
        if (handler == nullptr)
            continue;
        const std::string features = ElementHandlerBase::FeaturesToText(handler->GetFeatures(kind));
        RegisterRequestHandler(*m_elementHandler, route.path + CUtils::StringUTF8ToWstring(features), FilteredRoute);
    }
}

std::wstring AddonBase::GetAddOnVersion() const
{
    return std::to_wstring(m_version.major) + L"." + std::to_wstring(m_version.minor) + L"." +
        std::to_wstring(m_version.build);
}

std::string AddonBase::GetAddonAssembmlyDate() const
{
    return m_version.assemblyDate;
}

std::wstring AddonBase::GetAddonName()
{
    MTUtils::LockedSection lock(m_keptInfoLock);
    return CUtils::StringUTF8ToWstring(
        m_keptInfo.complete && !m_keptInfo.name.empty() ? m_keptInfo.name : std::string(DefaultAddonName));
}

std::wstring AddonBase::GetApplicationVersion()
{
    MTUtils::LockedSection lock(ApplicationVersionLock());
    std::wstring& version = CachedApplicationVersion();
    AddonBase* addon = g_currentAddon.load();
    if ((version.empty() || version == UnknownApplicationVersion) && addon != nullptr) {
        if (const std::optional<std::string> known = addon->KnownServerVersion())
            version = CUtils::StringUTF8ToWstring(*known);
    }
    return version;
}

void AddonBase::ForgetApplicationVersion()
{
    MTUtils::LockedSection lock(ApplicationVersionLock());
    CachedApplicationVersion() = UnknownApplicationVersion;
}

bool AddonBase::ReadAddonInfo(Json::Value& info)
{
    KeptAddonInfo kept;
    // A host's own getter may give anything: only an object is an add-on info.
    if (m_statusHandler && m_statusHandler->GetAddonInfo(info) && info.isObject()) {
        kept.complete = true;
        if (const Json::Value& name = std::as_const(info)["NAME"]; name.isString())
            kept.name = name.asString();
        if (info.isMember("SERVER_VERSION"))
            kept.serverVersion = MemberText(info, "SERVER_VERSION");
    }
    MTUtils::LockedSection lock(m_keptInfoLock);
    m_keptInfo = kept;
    return kept.complete;
}

std::optional<std::string> AddonBase::KnownServerVersion()
{
    MTUtils::LockedSection lock(m_keptInfoLock);
    return m_keptInfo.complete ? m_keptInfo.serverVersion : std::nullopt;
}

void AddonBase::InitServerInfo()
{
    Json::Value info;
    if (!ReadAddonInfo(info))
        return;
    std::string name = MemberText(info, "NAME") + " " + MemberText(info, "VERSION") + " - " + MemberText(info, "SERVER");
    for (const char* member : {"SERVER_VERSION", "SERVER_LANGUAGE"}) {
        if (info.isMember(member))
            name += " " + MemberText(info, member);
    }
    SetServerName(name);
}

std::wstring AddonBase::GetBrandGuid()
{
    return CUtils::ToLowerCase(CUtils::StringUTF8ToWstring(m_brand));
}

std::wstring AddonBase::GetSoftware()
{
    return CUtils::StringUTF8ToWstring(m_software);
}

std::wstring AddonBase::GetBuildType()
{
    const std::wstring buildType = Config()->GetProperty("build_type");
    return buildType.empty() ? L"release" : buildType;
}

std::wstring AddonBase::GetServerUrl()
{
    std::wstring url = CUtils::StringUTF8ToWstring(m_bridge ? m_bridge->ResolveServerUrl() : m_serverUrl);
    if (url.empty() || url.back() != L'/')
        url += L'/';
    return url;
}

std::wstring AddonBase::GetPluginServerUrl()
{
    return GetServerUrl() + L"plugin/";
}

std::string AddonBase::GetAddonId()
{
    return m_addonId;
}

std::string AddonBase::GetWindowClassName()
{
    return m_windowClassName;
}

bool AddonBase::IsCurrentThreadMain() const
{
    return CUtils::GetCurrentThreadId() == m_mainThreadId;
}

bool AddonBase::IsProjectFocused() const
{
    return m_mainWindow != nullptr &&
        Platform::WindowFocus::Foreground() == reinterpret_cast<std::uintptr_t>(m_mainWindow);
}

bool AddonBase::IsTestMode()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_testMode;
}

void AddonBase::SetTestMode(bool on)
{
    MTUtils::LockedSection lock(m_mutex);
    m_testMode = on;
}

bool AddonBase::IsAddonRunning()
{
    return m_bridge && m_bridge->IsAddonRunning();
}

void AddonBase::StopConcurrentServices()
{
    StopItemsChecks();
    // Outside the add-on mutex: the controller's mutex comes first.
    if (m_bridge)
        m_bridge->Stop();
    if (m_statusHandler)
        m_statusHandler->Stop();
    if (m_pluginManager)
        m_pluginManager->StopUpdates();
    std::deque<QueuedUserMessage> dropped;
    std::unique_ptr<MTUtils::Thread> worker;
    {
        MTUtils::LockedSection lock(m_mutex);
        AddonBase* self = this;
        g_currentAddon.compare_exchange_strong(self, nullptr);
        for (QueuedUserMessage& message : m_queue) {
            if (message.result)
                message.result->Answer(ResultStopped);
        }
        dropped.swap(m_queue);
        m_stopping = true;
        m_condition.Broadcast();
        worker = std::move(m_uidWorker);
    }
    // Joined without the mutex, which the worker takes to store its hash: the
    // worker calls the add-on's slots and must end before the add-on goes.
    worker.reset();
    // No thread of the library may outlive the add-on's unloading.
    PCUIDGenerator::JoinWorker();
    // Operations handed over and never run are freed all the same.
    for (const QueuedUserMessage& message : dropped) {
        if (message.kind == EUndoableOperation)
            delete static_cast<UndoableOperation*>(message.data);
    }
    // The process is not marked as terminating here: the host unloads the add-on
    // and lives on, and what this copy of the library frees from now on (the
    // add-on's objects among it) goes back to the host's memory manager.
    // The items checker, stopped above, may have waited for the main thread; with
    // the queue released it ends. It is joined now, while the library is loaded: a
    // thread that first runs while the library is being unloaded waits for the
    // loader's lock for ever.
    if (m_itemsChecker)
        m_itemsChecker->Join();
}

StatusHandlerBase* AddonBase::InitStatusHandler()
{
    return new StatusHandlerBase(this);
}

CustomDataHandler* AddonBase::InitCustomDataHandler(const std::string& addonId)
{
    return new CustomDataHandler(this, addonId);
}

// ---------------------------------------------------------------------------
// Project events.

void AddonBase::ProjectOpened()
{
    // What the previous project's items were must not reach this one.
    if (m_ownItemsListener)
        m_ownItemsListener->ProjectChanged();
    else if (m_attributeHandler)
        m_ownItemsListener = std::make_unique<VersionedItemsHandler>(m_attributeHandler.get(), this);
    if (m_ownItemsListener)
        CheckForNewItemsVersion(m_ownItemsListener.get());
    if (m_statusHandler)
        m_statusHandler->ProjectSettingsChanged(false);
}

void AddonBase::ProjectClosed()
{
    if (m_itemsChecker)
        m_itemsChecker->WithdrawRequest();
    if (m_ownItemsListener)
        m_ownItemsListener->ProjectChanged();
    if (m_statusHandler)
        m_statusHandler->ProjectSettingsChanged(false);
}

void AddonBase::ProjectSettingsChanged(bool)
{
    if (m_statusHandler)
        m_statusHandler->ProjectSettingsChanged(false);
}

void AddonBase::SelectionChanged(const void*)
{
    if (m_statusHandler)
        m_statusHandler->SelectionChanged();
}

void AddonBase::SetSoftwareVersion(const std::wstring& version)
{
    if (m_statusHandler)
        m_statusHandler->SetSoftwareVersion(version);
    InitServerInfo();
}

// ---------------------------------------------------------------------------
// Machine identity.

void AddonBase::StartUIDHashWorker()
{
    MTUtils::LockedSection lock(m_mutex);
    if (!m_uidHash.empty() || m_uidWorkerRunning || m_stopping)
        return;
    // A finished worker is joined before the next one takes its place.
    m_uidWorker.reset();
    m_uidWorkerRunning = true;
    m_uidWorker = std::make_unique<MTUtils::Thread>(&AddonBase::UIDHashWorker, this, true);
}

void AddonBase::UIDHashWorker(void* argument)
{
    auto* addon = static_cast<AddonBase*>(argument);
    const std::string uid = addon->MachineIdentifier();
    MD5 digest;
    digest.Update(uid.data(), static_cast<unsigned int>(uid.size()));
    digest.Finalize();
    const std::string hex = digest.HexDigest();
    if (hex == EmptyDigest)
        addon->ShowWarning(L"Error: GUID failure");
    MTUtils::LockedSection lock(addon->m_mutex);
    addon->m_uidHash = CUtils::StringUTF8ToWstring(hex);
    addon->m_uidWorkerRunning = false;
    addon->m_condition.Broadcast();
}

std::string AddonBase::MachineIdentifier()
{
    return PCUIDGenerator::GetUID();
}

std::wstring AddonBase::GetUIDHash()
{
    StartUIDHashWorker();
    MTUtils::LockedSection lock(m_mutex);
    int budget = AddonWaits::Current().uidHash;
    while (m_uidHash.empty() && !m_stopping && budget > 0 && !MTUtils::StopRequest::IsRaisedForCurrentThread()) {
        const int slice = std::min(budget, UIDHashSliceMs);
        if (!m_condition.Wait(m_mutex, slice))
            budget -= slice;
    }
    return m_uidHash;
}

// ---------------------------------------------------------------------------
// Message boxes.

bool AddonBase::ShowApproval(const std::wstring& text, const std::wstring& title)
{
    return CUtils::ShowYesNoAskMessageBox(m_mainWindow, title, text, LocalizationManager::GetW(LocalizedStringCode::STR_YES),
               LocalizationManager::GetW(LocalizedStringCode::STR_NO)) == 1;
}

void AddonBase::ShowAlert(const std::wstring& text, const std::wstring& title)
{
    CUtils::ShowMessageBox(m_mainWindow, title, text, 1);
}

bool AddonBase::ShowApproval(const std::wstring& text, LocalizedStringCode title)
{
    return ShowApproval(text, LocalizationManager::GetW(title));
}

void AddonBase::ShowAlert(const std::wstring& text, LocalizedStringCode title)
{
    ShowAlert(text, LocalizationManager::GetW(title));
}

void AddonBase::ShowWarning(const std::wstring& text)
{
    CUtils::ShowMessageBox(m_mainWindow, LocalizationManager::GetW(LocalizedStringCode::STR_WARNING), text, 8);
}

// ---------------------------------------------------------------------------
// Admission.

std::string AddonBase::GenerateCEFAccessToken()
{
    return m_tokens.Issue();
}

void AddonBase::ReceivedRequest(HTTPRequest& request)
{
    // Only a CORS preflight, which has no body, passes without a token. On a
    // connection that has not shown the token, its answer leaves as a refusal
    // does and ends the connection: a client that sends preflights and never
    // reads the answers holds no worker.
    if (request.GetMethod() == "OPTIONS" && !request.HasBody()) {
        HTTPServer::ReceivedRequest(request);
        if (!request.IsKnownClient())
            request.LeaveAsRefusal();
        return;
    }
    const std::string token = request.GetHeaders().GetHeader(AccessTokenHeader);
    if (!m_tokens.Admit(token, request.GetRemoteAddress(), request.GetURI().GetLocalPart(), IsTestMode())) {
        request.Refuse(403, "Access forbidden");
        return;
    }
    // A request with a token is admitted by the issued one only: its connection
    // gives way after the others at the server's connection cap.
    if (!token.empty())
        request.MarkKnownClient();
    HTTPServer::ReceivedRequest(request);
}

bool AddonBase::FilterRequest(MHTTPRequestHandler& handler, const URI& uri, HTTPRequest& request)
{
    return !HandleRequestInMainThread(handler, request, false);
}

bool AddonBase::HandleRequestInMainThread(MHTTPRequestHandler& handler, HTTPRequest& request, bool force)
{
    if (!m_marshalRequests && !force)
        return false;
    if (IsCurrentThreadMain()) {
        if (!force)
            throw KXException(0, "Already in main thread. This should not be called from main thread, otherwise "
                                 "there will be an infinite loop");
        return false;
    }
    RequestCall call{&handler, &request};
    // This thread sends the answer: the main thread spends no time on the network.
    request.HoldAnswer();
    SendMainThreadMessage(EHandleRequestInUIThread, 0, &call, false);
    request.SendHeldAnswer();
    return true;
}
