/*
 * Opens tools in the bridge program, either by queueing an event for one that runs or by launching
 * a new process and waiting for its window. A launch settles the test-server switch, fills a
 * parameter record, may probe the network, starts the child and then polls until a window handle
 * is stored or the process ends. One mutex guards the process handle, the window handle and the
 * count of running waits. It is taken again by methods whose callers already hold it, and is let
 * go only while waiting on the process. The class owns the process records and must release each
 * of them.
 */
#include "Addon/CAddOnLogic.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Addon/AddonBase.h"
#include "Addon/AddonWaits.h"
#include "Addon/BridgeLaunchParameters.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/StopRequest.h"
#include "MTUtils/UnlockedSection.h"
#include "Platform/Keyboard.h"
#include "Platform/Processes.h"
#include "Platform/SystemInfo.h"
#include "Text/SecretRedaction.h"

namespace {

// Where the default servers come from, and their values when unset.
constexpr const char* DefaultTestServerSetting = "default_test_server";
constexpr const char* BuiltInTestServer = "http://localhost:8080";
constexpr const char* VelmoraServerSetting = "velmora_server";
constexpr const char* BuiltInVelmoraServer = "https://velmora.korvex.cz/";
constexpr const char* TorvaServerSetting = "torva_server";
constexpr const char* BuiltInTorvaServer = "https://viewer.torva.cz/ifc-viewer/";

constexpr const char* TestServerText = "Going to use test server";
constexpr int WindowPollMs = 100;
constexpr const char* GenericAccessError = "Error writing to file. Please check permissions or contact IT support.";

// An empty value counts as unset, so a setting can replace a built-in server but not blank it out.
std::string Setting(const char* key, const char* fallback)
{
    const std::wstring value = Config()->GetProperty(key);
    return value.empty() ? std::string(fallback) : CUtils::WstringToStringUTF8(value);
}

// The code is read as an errno value; one without a text becomes "Unknown error".
std::wstring SystemMessage(int code)
{
    const char* text = std::strerror(code);
    return text != nullptr && *text != '\0' ? CUtils::StringUTF8ToWstring(text) : L"Unknown error";
}

// The warning of a bridge program that could not be started.
std::wstring StartFailureText(const std::wstring& quotedProgram, int code)
{
    const std::wstring access = LocalizationManager::GetW(LocalizedStringCode::STR_FILE_ACCESS_ERROR);
    const std::wstring instructions = LocalizationManager::GetW(LocalizedStringCode::STR_FILE_ACCESS_ERROR_INSTRUCTIONS);
    // If either localized text is missing the whole message falls back to the generic one, and the
    // program path and error code are then not shown.
    if (access.empty() || instructions.empty())
        return CUtils::StringUTF8ToWstring(GenericAccessError);
    return access + L" " + quotedProgram + L"\n\nSystem Error code [" + std::to_wstring(code) + L"]: " +
        SystemMessage(code) + L"\n\n" + instructions + L"\n\n";
}

} // namespace

CAddOnLogic::CAddOnLogic(AddonBase* addon, void* mainWindow, const std::string& software, const std::string& brand,
    const std::string& serverUrl, bool hideOnClose)
    : m_addon(addon)
    , m_serverUrl(serverUrl)
    , m_mainWindow(mainWindow)
    , m_software(software)
    , m_brand(CUtils::ToLowerCase(brand))
    , m_hideOnClose(hideOnClose)
{
    // Comes last, when the fields are set, because requests can arrive on server threads as soon
    // as the route exists.
    m_addon->RegisterRequestHandler(*this, Route, 0);
}

CAddOnLogic::~CAddOnLogic()
{
    // The route goes first and Stop then wakes the waiting polls, all before the mutex is taken
    // for the teardown. TerminateCEFProcess may itself park a record in m_finishedProcesses, so
    // the list is emptied after it. AddonFinished runs once the lock is released.
    m_addon->UnregisterRequestHandler(this, Route);
    Stop();
    {
        MTUtils::LockedSection lock(m_mutex);
        TerminateCEFProcess();
        for (void* process : m_finishedProcesses)
            CUtils::CloseProcess(process);
        m_finishedProcesses.clear();
    }
    m_addon->AddonFinished();
}

void CAddOnLogic::Stop()
{
    MTUtils::LockedSection lock(m_mutex);
    // Set under the mutex together with the broadcast, so a poll that checks the flag under the
    // same mutex cannot miss the wake-up between its check and its wait.
    m_stopped = true;
    m_condition.Broadcast();
}

int CAddOnLogic::RunCEFCommand(const std::string& toolPath)
{
    {
        // This lock ends with the block. The launch below must start without it, because
        // WaitForBridgeEnd releases the mutex one level only; a second level held here would keep
        // the bridge's window report out for the whole wait.
        MTUtils::LockedSection lock(m_mutex);
        if (CUtils::IsProcessRunning(m_processHandle)) {
            // The event takes the mutex itself; the mutex allows that.
            PostEvent("open tool", toolPath);
            BringBridgeWindowForward();
            return Launched;
        }
    }
    m_addon->OnBeforeCefBridgeStart();
    // Must precede the launch, since FillParameters takes both the server and the testmode flag
    // from the switch set here. A tool sent to a running bridge never gets this far and leaves the
    // switch as it was.
    CheckTestServerSwitch();
    const int result = RunCEFBridgeAppProcess(toolPath);
    KX_LOG_AS(false, "CAddOnLogic::RunCEFCommand", "Addon::ExecuteAddonCommand Finished");
    return result;
}

bool CAddOnLogic::CheckTestServerSwitch()
{
    // The keys are sampled at this moment and the result replaces the earlier one, so a later
    // launch without them turns the test server off again.
    const bool on = Platform::Keyboard::IsDown(Platform::Keyboard::Shift) &&
        Platform::Keyboard::IsDown(Platform::Keyboard::Control);
    {
        // Only the assignment is locked. The message box below stays outside, so that other
        // threads are not held up while it is open.
        MTUtils::LockedSection lock(m_mutex);
        m_testServerSwitch = on;
    }
    if (on) {
        const std::wstring text = CUtils::StringUTF8ToWstring(TestServerText);
        CUtils::ShowMessageBox(nullptr, text, text, 0);
    }
    m_addon->SetTestMode(on);
    return on;
}

std::string CAddOnLogic::GetTestServerUrl()
{
    MTUtils::LockedSection lock(m_mutex);
    if (!m_testServerSwitch)
        return std::string();
    // The "testServer" property wins, then the default setting, then the built-in address. The
    // result is therefore not empty while the switch is on, and callers use emptiness as the sign
    // for off.
    const std::wstring configured = Config()->GetProperty("testServer");
    return configured.empty() ? Setting(DefaultTestServerSetting, BuiltInTestServer)
                              : CUtils::WstringToStringUTF8(configured);
}

std::string CAddOnLogic::ResolveServerUrl()
{
    const std::string test = GetTestServerUrl();
    if (!test.empty())
        return test;
    return m_serverUrl.empty() ? BridgeLaunchParameters::DefaultWebServer() : m_serverUrl;
}

std::string CAddOnLogic::PartnerServer(const std::string& fallback)
{
    // A partner brand ignores the fallback, so it also overrides a server address given at
    // construction.
    if (m_brand == VelmoraBrand)
        return Setting(VelmoraServerSetting, BuiltInVelmoraServer);
    if (m_brand == TorvaBrand)
        return Setting(TorvaServerSetting, BuiltInTorvaServer);
    return fallback;
}

int CAddOnLogic::RunCEFBridgeAppProcess(const std::string& toolPath)
{
    KX_LOG(false, "Date: {0}", m_addon->GetAddonAssembmlyDate());
    KX_LOG(false, "VERSION: {0}", m_addon->GetAddOnVersion());
    KX_LOG(false, "CAD VERSION: {0}", AddonBase::GetApplicationVersion());
    KX_LOG_SCOPE("CAddOnLogic::RunCEFBridgeAppProcess");
    // Checked before any state changes here. With several ports the bridge is told the first.
    const std::vector<int> ports = m_addon->GetPorts();
    if (ports.empty())
        throw KXException(0, "Addon server is not running");
    MTUtils::LockedSection lock(m_mutex);
    // Clears an ended predecessor together with its window handle. A leftover handle would satisfy
    // WaitForWindow at once and report the new bridge as launched before it had a window.
    CollectEndedBridge();
    BridgeLaunchParameters parameters;
    FillParameters(parameters, toolPath, ports.front());
    KX_LOG(false, "CAddOnLogic::RunCEFBridgeAppProcess 2");
    // The connectivity probe belongs to the download mode: it runs only when "clientdownload" is
    // on (the default) and "testconnectivity" is too (off by default). A failed probe returns
    // before any process exists, so there is nothing to undo.
    if (Config()->GetBoolProperty("clientdownload", true)) {
        parameters.clientdownload = true;
        if (Config()->GetBoolProperty("testconnectivity", false) && ConnectivityFails(parameters))
            return LaunchFailed;
    }
    // Overrides the record's default of true, so the flag is absent from these launches.
    parameters.keeprunning = false;
    if (StartBridge(parameters) != 0)
        return LaunchFailed;
    return WaitForWindow();
}

void CAddOnLogic::FillParameters(BridgeLaunchParameters& parameters, const std::string& toolPath, int port)
{
    parameters.server = std::string("localhost");
    parameters.port = port;
    parameters.pid = Platform::CurrentProcessId();
    parameters.token = m_addon->GenerateCEFAccessToken();
    parameters.favicon = !m_brand.empty();
    const std::string test = GetTestServerUrl();
    // Order of precedence: test server, partner server, address given at construction, default web
    // server.
    parameters.serverurl = test.empty() ? PartnerServer(ResolveServerUrl()) : test;
    parameters.tool = toolPath;
    parameters.software = m_software;
    parameters.brand = m_brand;
    parameters.remoteDebuggingPort =
        static_cast<int>(CUtils::ToLongLong(Config()->GetProperty("remote_debugging_port"), 10, 0));
    parameters.config = Config()->GetConfigFile();
    parameters.plugin = CUtils::WstringToStringUTF8(m_addon->GetAddOnVersion());
    parameters.version = CUtils::WstringToStringUTF8(AddonBase::GetApplicationVersion());
    parameters.key = CUtils::WstringToStringUTF8(m_addon->GetUIDHash());
    parameters.platform = CUtils::WstringToStringUTF8(CUtils::GetKXPlatform());
    const std::wstring name = m_addon->GetAddonName();
    // An add-on without a name keeps the record's default caption.
    if (!name.empty())
        parameters.caption = name;
    const std::string language = CUtils::WstringToStringUTF8(Config()->GetProperty("lang"));
    // The record keeps six characters, enough for "en-US"; GetToolUrl uses the first two.
    parameters.language = language.empty() ? LocalizationManager::GetLang(nullptr).short_code : language;
    parameters.window = m_mainWindow;
    parameters.testmode = m_testServerSwitch;
    parameters.closeHide = m_hideOnClose;
}

bool CAddOnLogic::ConnectivityFails(const BridgeLaunchParameters& parameters)
{
    KX_LOG(false, "CAddOnLogic::RunCEFBridgeAppProcess testconnectivity");
    try {
        // Probes the same address the record describes for the tool. Only a KXException counts as
        // a failed test; other exceptions leave the launch altogether.
        m_addon->TestNetworkConnectivity(parameters.GetToolUrl());
        return false;
    } catch (const KXException& exception) {
        m_addon->ShowWarning(LocalizationManager::GetW(LocalizedStringCode::STR_CHECK_INTERNET) +
            L"(Test connectivity failed: " + exception.FormatMsg() + L")\n");
        return true;
    }
}

int CAddOnLogic::StartBridge(const BridgeLaunchParameters& parameters)
{
    const std::wstring program = Config::GetCEFBinaryPath();
    const std::wstring quoted = L"\"" + program + L"\"";
    // This text is for the log only; the process is started from the argument vector below. It
    // contains the token and the key, so each use in a log line goes through RedactSecrets.
    const std::wstring commandLine = quoted + L" " +
        CUtils::StringUTF8ToWstring(BridgeLaunchParameters::ScriptHeapCommandLine) + parameters.ToCommandLine();
    const std::string shown = CUtils::WstringToStringUTF8(commandLine);
    KX_LOG(false, "CAddOnLogic::RunCEFBridgeAppProcess starting {0}", RedactSecrets(shown));
    // The program path leads the vector without the quotes of the logged text, as each element is
    // already one argument.
    std::vector<std::string> arguments{CUtils::WstringToStringUTF8(CUtils::GetCorrectPlatformPath(program))};
    const std::vector<std::string> rest = parameters.ToArguments();
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    // Started with the token in its environment, which only this user can read
    // (its arguments every user can). The process record is the started child, as
    // CUtils::CreateProcessKX makes it.
    std::unique_ptr<Platform::ChildProcess> child;
    const int error = Platform::ChildProcess::Start(arguments, parameters.ToEnvironment(), child);
    // Ownership passes from the unique_ptr to the bare handle, and from here on CloseBridgeRecord
    // has to free it. This happens before the error check, so the member reflects this start even
    // if it failed.
    m_processHandle = child.release();
    if (error != 0) {
        KX_LOG(false, "CAddOnLogic::RunCEFBridgeAppProcess could not start {0} - err: {1}", RedactSecrets(shown), error);
        m_addon->ShowWarning(StartFailureText(quoted, error));
    }
    return error;
}

int CAddOnLogic::WaitForWindow()
{
    const int limit = AddonWaits::Current().bridgeWindow;
    // A limit of 0 means no time limit: the budget stays at one poll interval and is never
    // reduced. A limit of 250 gives waits of 100, 100 and 50 ms, after which the budget is -50 and
    // the loop ends.
    int budget = limit == 0 ? WindowPollMs : limit;
    bool stopped = false;
    // The window is looked for every WindowPollMs; the bridge's end and the stop
    // end the wait at once.
    while (!stopped && m_windowHandle == nullptr && CUtils::IsProcessRunning(m_processHandle) && budget >= 1) {
        // The mutex is free during this call, which is when CEFWindowHandleObtained can store the
        // handle. The result is not needed, because the loop condition checks the process again.
        WaitForBridgeEnd(m_processHandle, std::min(budget, WindowPollMs), false);
        stopped = MTUtils::StopRequest::IsRaisedForCurrentThread();
        if (limit != 0)
            budget -= WindowPollMs;
    }
    // Read once, so that the branches below agree on the state. A window that arrived in the same
    // round as a stop still counts as launched, while one whose process has since ended does not.
    const bool running = CUtils::IsProcessRunning(m_processHandle);
    if (running && m_windowHandle != nullptr) {
        KX_LOG(false, "CAddOnLogic::RunCEFBridgeAppProcess return 0");
        return Launched;
    }
    if (stopped) {
        // Our own stop is no failure of the bridge: one normal line.
        KX_LOG(false, "CAddOnLogic::RunCEFBridgeAppProcess - stopping, the bridge's window is no longer waited for");
        TerminateCEFProcess();
    } else if (running) {
        KX_LOG(true, "CAddOnLogic::RunCEFBridgeAppProcess iCEFBridgeWindowHandle == NULL return 12 - "
                     "TerminateCEFProcess");
        TerminateCEFProcess();
    } else {
        // Nothing is ended here, as the process is already gone. Its record stays in
        // m_processHandle until the next launch collects it or the destructor frees it.
        KX_LOG(true, "CAddOnLogic::RunCEFBridgeAppProcess !CUtils::IsProcessRunning(iCEFBridgeProcessHandle) return "
                     "12 - TerminateCEFProcess");
    }
    return LaunchFailed;
}

void CAddOnLogic::CollectEndedBridge()
{
    if (m_processHandle != nullptr && !CUtils::IsProcessRunning(m_processHandle))
        TerminateCEFProcess();
    // Records that a wait still uses are collected later.
    if (m_bridgeWaits > 0)
        return;
    // The predicate frees the record itself just before its pointer is dropped. This relies on
    // std::erase_if calling it exactly once per element.
    std::erase_if(m_finishedProcesses, [](void* process) {
        if (CUtils::IsProcessRunning(process))
            return false;
        CUtils::CloseProcess(process);
        return true;
    });
}

// The process comes in as a parameter because m_processHandle may be reset by TerminateCEFProcess
// on another thread while the mutex is free.
bool CAddOnLogic::WaitForBridgeEnd(void* process, int milliseconds, bool throughStop)
{
    using Platform::ChildProcess;
    const ChildProcess::AtStop atStop = throughStop ? ChildProcess::AtStop::WaitsOn : ChildProcess::AtStop::EndsWait;
    // Raised before the mutex is released and lowered after it is taken back, so a thread closing
    // a bridge in between sees the wait and keeps the record alive.
    ++m_bridgeWaits;
    ChildProcess::WaitEnd end;
    {
        MTUtils::UnlockedSection unlocked(m_mutex);
        // The record is CUtils::CreateProcessKX's, a started child.
        end = static_cast<ChildProcess*>(process)->WaitFor(milliseconds, atStop);
    }
    --m_bridgeWaits;
    return end == ChildProcess::WaitEnd::Ended;
}

void CAddOnLogic::CloseBridgeRecord(void* process)
{
    // The count does not tell which record is being waited on, so a single wait is enough to park
    // any record closed meanwhile. CollectEndedBridge frees it later.
    if (m_bridgeWaits == 0) {
        CUtils::CloseProcess(process);
        return;
    }
    // A wait on it runs without the mutex: the bridge goes, its record stays until later.
    static_cast<Platform::ChildProcess*>(process)->Kill();
    m_finishedProcesses.push_back(process);
}

// Takes the mutex itself, also for callers that already hold it. Clearing the handle makes a
// repeated call harmless, and the window is forgotten even when there was no process.
void CAddOnLogic::TerminateCEFProcess()
{
    MTUtils::LockedSection lock(m_mutex);
    if (m_processHandle != nullptr) {
        CloseBridgeRecord(m_processHandle);
        m_processHandle = nullptr;
    }
    m_windowHandle = nullptr;
}

void CAddOnLogic::CEFWindowHandleObtained(void* handle)
{
    KX_LOG(false, "CAddOnLogic::CEFWindowHandleObtained called: aHandle: {0} \n",
        static_cast<long long>(reinterpret_cast<std::intptr_t>(handle)));
    MTUtils::LockedSection lock(m_mutex);
    // Sends no signal: WaitForWindow notices the handle when its current round ends. One stored 30
    // ms into a 100 ms round is seen about 70 ms later.
    m_windowHandle = handle;
}

void* CAddOnLogic::GetBridgeWindow()
{
    MTUtils::LockedSection lock(m_mutex);
    return m_windowHandle;
}

void CAddOnLogic::BringBridgeWindowForward()
{
    CUtils::BringApplicationToForeground(GetBridgeWindow());
}

bool CAddOnLogic::IsBridgeRunning()
{
    MTUtils::LockedSection lock(m_mutex);
    return CUtils::IsProcessRunning(m_processHandle);
}

bool CAddOnLogic::IsAddonRunning()
{
    MTUtils::LockedSection lock(m_mutex);
    if (!CUtils::IsProcessRunning(m_processHandle))
        return false;
    // Outside hide-on-close mode the window is not looked at. In that mode a bridge with a hidden
    // window gives false here, while IsBridgeRunning still gives true.
    return !m_hideOnClose || !CUtils::IsApplicationHidden(m_windowHandle);
}

void CAddOnLogic::SetConnectionSource(SocketFactory* factory)
{
    MTUtils::LockedSection lock(m_mutex);
    // Kept as a bare pointer that the destructor does not free, so the factory stays the caller's
    // and must outlive its use here.
    m_connectionSource = factory;
}
