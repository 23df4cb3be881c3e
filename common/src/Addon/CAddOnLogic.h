#pragma once
// The bridge controller: starts the bridge program that shows the web interface
// for a tool, hands it everything it needs as its arguments, and talks to it
// through the add-on's own server on the route "cef" (header
// "X-Korvex-CEF-Command"). A tool opened while the bridge runs reaches it as an
// event of its long poll; events queued while no bridge runs wait for the next.
//
// Launches run on the main thread and wait up to AddonWaits::bridgeWindow for the
// bridge to report its window; the route runs on the server's worker threads.
// Lock order: this controller's mutex, then the add-on's, never the reverse.
//
// A bridge that reports its end no longer counts as running; its process record
// is kept (never ended for that report) and collected once the program has
// exited, at the next launch or on destruction. Command lines reach the log only with their
// secrets (token, key) hidden.
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/Mutex.h"
#include "Network/MHTTPRequestHandler.h"
#include "Network/MultipartBody.h"

class AddonBase;
class BridgeLaunchParameters;
class HTTPRequest;
class SocketFactory;

class DLLExport CAddOnLogic : public MHTTPRequestHandler {
public:
    static constexpr const wchar_t* Route = L"cef";
    static constexpr const char* CommandHeader = "X-Korvex-CEF-Command";
    static constexpr const char* PasswordFileName = "password_file.bin";
    // The most cookies one IPC_COOKIES command may carry; one with more is
    // refused whole (413), as IPC_HANDLES is with a password longer than the
    // cookie store takes.
    static constexpr size_t MaxCookiesPerCommand = 10000;
    // Results of launches and tool openings.
    static constexpr int Launched = 0;
    static constexpr int LaunchFailed = 12;
    // The brands whose partner editions have servers of their own.
    static constexpr const char* VelmoraBrand = "5a76a076";
    static constexpr const char* TorvaBrand = "69079d55";

    // Registers the route "cef" on the add-on. The brand is kept in lower case.
    CAddOnLogic(AddonBase* addon, void* mainWindow, const std::string& software, const std::string& brand,
        const std::string& serverUrl, bool hideOnClose);
    // Unregisters the route, ends a bridge still running and runs the add-on's
    // AddonFinished.
    ~CAddOnLogic() override;
    CAddOnLogic(const CAddOnLogic&) = delete;
    CAddOnLogic& operator=(const CAddOnLogic&) = delete;

    // The route: see the command table in CAddOnLogicChannel.cpp.
    void HandleRequest(HTTPRequest& request) override;

    // Opens a tool: an event to a running bridge, else a launch. Launched or LaunchFailed.
    int RunCEFCommand(const std::string& toolPath);
    // Starts the bridge for the tool and waits for its window. Throws KXException
    // "Addon server is not running" when the add-on's server has no port.
    int RunCEFBridgeAppProcess(const std::string& toolPath);
    // The test server while the switch is on, else the override given at
    // construction, else the default web server.
    std::string ResolveServerUrl();
    // Empty while the test-server switch is off.
    std::string GetTestServerUrl();
    // On while Shift and Ctrl are held: shows "Going to use test server" and puts
    // the add-on into test mode; off takes test mode away again.
    bool CheckTestServerSwitch();
    // Runs the bridge program once to learn the password of its cookie store.
    // Problems are written to standard error only.
    void ObtainStoragePassword();
    // Ends the bridge and forgets its window.
    void TerminateCEFProcess();

    // Queues an event with the parts "tool" and "event" and wakes the long polls.
    int PostEvent(const std::string& event, const std::string& tool);
    int SendReloadConfig();
    // Asks a running bridge to exit; ends it when it is still running after
    // AddonWaits::bridgeExit, which it is given in full also while the host stops
    // (the one wait that a stop does not cut short).
    void CloseBridge();
    void CEFWindowHandleObtained(void* handle);

    void* GetBridgeWindow();
    // Brings the bridge's window to the front; nothing before it reported one.
    void BringBridgeWindowForward();
    bool IsBridgeRunning();
    // Hide-on-close mode counts a running bridge only while its window shows.
    bool IsAddonRunning();
    const std::string& GetSoftware() const { return m_software; }
    const std::string& GetBrand() const { return m_brand; }
    // Ends every long poll at once (they answer "KeepAlive") and lets none wait again.
    void Stop();
    // The connection source whose credential cache answers IPC_AUTHENTICATE; null
    // restores the process-wide one.
    void SetConnectionSource(SocketFactory* factory);

private:
    // Launch steps; the caller holds the mutex.
    void FillParameters(BridgeLaunchParameters& parameters, const std::string& toolPath, int port);
    bool ConnectivityFails(const BridgeLaunchParameters& parameters);
    int StartBridge(const BridgeLaunchParameters& parameters);
    int WaitForWindow();
    void CollectEndedBridge();
    // Waits up to `milliseconds`, without the mutex (which the caller holds once),
    // for the bridge process `process` to end (Platform::ChildProcess::WaitFor):
    // the stop ends the wait unless `throughStop`. Its record is not freed
    // meanwhile. True when it has ended.
    bool WaitForBridgeEnd(void* process, int milliseconds, bool throughStop);
    // Frees a bridge's process record, ending the bridge (CUtils::CloseProcess);
    // while a wait on a bridge runs, ends it and keeps the record for later.
    void CloseBridgeRecord(void* process);
    std::string PartnerServer(const std::string& fallback);

    // Channel commands.
    void Listen(HTTPRequest& request);
    void Finished(HTTPRequest& request);
    void Handles(HTTPRequest& request);
    void Cookies(HTTPRequest& request);
    void Authenticate(HTTPRequest& request);
    void Enqueue(MultipartBody event);

    AddonBase* m_addon;
    std::string m_serverUrl;
    void* m_windowHandle = nullptr;
    void* m_processHandle = nullptr;
    // Bridges that reported their end, not yet collected.
    std::vector<void*> m_finishedProcesses;
    // Waits on a bridge's record that run without the mutex.
    int m_bridgeWaits = 0;
    void* m_mainWindow;
    bool m_testServerSwitch = false;
    std::string m_software;
    std::string m_brand;
    bool m_hideOnClose;
    bool m_stopped = false;
    SocketFactory* m_connectionSource = nullptr;
    MTUtils::Mutex m_mutex;
    MTUtils::CondVar m_condition;
    std::vector<MultipartBody> m_events;
};
