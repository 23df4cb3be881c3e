#pragma once
// Sibling programs and windows: starting programs and waiting for them, finding
// running programs by executable name, the windows of other programs, and opening
// files and web pages with the programs that the desktop associates with them.
// Reached as CUtils::... (utils.h).
//
// A started program is handed out as a process record (`void*`) that the caller
// passes to IsProcessRunning and finally to CloseProcess. Windows are passed as
// `void*`. This platform has no access to the windows of other programs: the
// window functions answer as when no window is found, except that
// GetAnyWindowByCaption also finds the top-level windows of this process (those a
// host shows), whose caption contains the text.
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Platform/Processes.h"

class DLLExport CProcessUtils {
public:
    // Processes.
    static int CreateProcessKX(const std::wstring& command, const std::wstring& arguments, void*& process, bool hidden);
    // The same with the program (arguments[0]) and its arguments given one by one;
    // `shown` is the command line that a failure logs (its secrets hidden), and
    // how the program lives beside this process.
    static int CreateProcessKX(std::vector<std::string> arguments, const std::string& shown, void*& process, bool hidden,
        Platform::ChildProcess::Lifetime lifetime = Platform::ChildProcess::Lifetime::Own);
    // Runs the program and waits for it: its exit code; 123 when it was ended
    // because its budget (timeoutMs, 0: five minutes) passed, or because the
    // calling thread's stop came first.
    static int ExecProcessKX(const std::wstring& command, const std::wstring& arguments, int timeoutMs);
    static bool IsProcessRunning(void* process);
    static bool IsProcessRunning(std::wstring exeName, bool exact, long long& processId);
    static void CloseProcess(void* process);
    static std::wstring GetProcessFilePath();

    // Windows.
    static bool GetProcessWindowHandle(unsigned long processId, void*& window);
    static void BringApplicationToForeground(void* window);
    static void BringProcessToForeground(long long processId);
    static void* GetAnyWindowByCaption(const wchar_t* text);
    static void HideApplication(void* window, bool hide);
    static bool IsApplicationHidden(void* window);
    static void SwitchToWindow(void* window, bool altTab);
    static void CloseWindow(void* window);

    // Shell.
    static bool OpenFile(const std::wstring& path, bool wait);
    static bool OpenWebPage(const std::wstring& url);
};
