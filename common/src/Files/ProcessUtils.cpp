#include "Files/ProcessUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

#include "Files/FileUtils.h"
#include "Files/NativePath.h"
#include "Files/PathUtils.h"
#include "Platform/Processes.h"
#include "Platform/WindowFocus.h"
#include "Platform/WindowTable.h"
#include "Text/SecretRedaction.h"
#include "Text/TextConversions.h"
#include "Config/KXLogger.h"

namespace {

// The command line of the original platform had to fit a buffer of this many
// UTF-16 units, its terminator included.
const size_t kCommandLineCapacity = 2048;
const int kDefaultExecBudgetMs = 300000;
const int kTimedOutExitCode = 123;
const char* const kOpener = "xdg-open";
// The desktop opener hands its target on and ends within moments; one that runs
// longer (it waits for the program it started, or it hangs) is not waited for.
const int kOpenerWaitMs = 3000;

Platform::ChildProcess* Record(void* process)
{
    return static_cast<Platform::ChildProcess*>(process);
}

bool HasPrefixIgnoringCase(const std::wstring& text, const std::wstring& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// What the desktop opener may be handed: an http or https address without blanks
// or control characters, or an existing file given by its absolute path (so that
// it can never be read as an option).
std::optional<std::string> OpenerTarget(const std::wstring& target)
{
    if (HasPrefixIgnoringCase(target, L"http://") || HasPrefixIgnoringCase(target, L"https://")) {
        for (wchar_t c : target) {
            if (c <= L' ' || c == 0x7F)
                return std::nullopt;
        }
        return CTextConversions::WstringToStringUTF8(target);
    }
    if (!CFileUtils::FileExists(target) || CFileUtils::IsExistingDirectory(target))
        return std::nullopt;
    std::wstring absolute = target;
    if (!CPathUtils::RealPath(absolute))
        return std::nullopt;
    return NativePath(absolute);
}

// Hands the target to the desktop opener and waits until it has passed it on to
// the program that shows it; true when the opener reports success.
bool RunOpener(const char* function, const std::wstring& target)
{
    const std::optional<std::string> handed = OpenerTarget(target);
    if (!handed) {
        const std::string shown = RedactSecrets(CTextConversions::WstringToStringUTF8(target));
        KX_LOG_AS(false, function, "Refused to open \"{0}\": neither an http(s) address nor an existing file", shown);
        return false;
    }
    std::unique_ptr<Platform::ChildProcess> opener;
    // What the opener opens is the user's: a Ctrl-C that ends the host from its
    // terminal must not end it too.
    const int error =
        Platform::ChildProcess::Start({kOpener, *handed}, opener, Platform::ChildProcess::Lifetime::OwnSession);
    if (error != 0) {
        KX_LOG_AS(false, function, "Could not start {0} - err: {1}", kOpener, error);
        return false;
    }
    const Platform::ChildProcess::WaitEnd end = opener->WaitFor(kOpenerWaitMs);
    if (end == Platform::ChildProcess::WaitEnd::Ended)
        return opener->ExitCode().value_or(Platform::ChildProcess::LostExitCode) == 0;
    // An opener that waits for the program it started (or for nothing) must not
    // hold the caller, the host's main thread as a rule: it is collected once it
    // ends, and counts as having handed the target on.
    opener->LeaveToReaper();
    if (end == Platform::ChildProcess::WaitEnd::Stopped)
        KX_LOG_AS(false, function, "{0} still ran as stopping began: left to end by itself", kOpener);
    else
        KX_LOG_AS(false, function, "{0} still ran after {1} ms: left to end by itself", kOpener, kOpenerWaitMs);
    return true;
}

} // namespace

int CProcessUtils::CreateProcessKX(const std::wstring& command, const std::wstring& arguments, void*& process, bool hidden)
{
    const char* const function = "CUtils::CreateProcessKX";
    const std::wstring commandLine = command + L" " + arguments;
    const std::string narrow = CTextConversions::WstringToStringUTF8(commandLine);
    if (CTextConversions::ToUtf16(commandLine).size() >= kCommandLineCapacity) {
        KX_LOG_AS(true, function, "CUtils::CreateProcessKX - command line too long ({0} characters): {1}",
            commandLine.size(), RedactSecrets(narrow));
        return E2BIG;
    }
    return CreateProcessKX(Platform::SplitCommandLine(narrow), narrow, process, hidden);
}

int CProcessUtils::CreateProcessKX(std::vector<std::string> arguments, const std::string& shown, void*& process, bool,
    Platform::ChildProcess::Lifetime lifetime)
{
    if (!arguments.empty())
        arguments.front() = CPathUtils::GetCorrectPlatformPath(arguments.front());
    // Programs here have no console window to hide: `hidden` changes nothing.
    std::unique_ptr<Platform::ChildProcess> child;
    const int error = Platform::ChildProcess::Start(arguments, child, lifetime);
    if (error != 0) {
        KX_LOG_AS(false, "CUtils::CreateProcessKX",
            "CUtils::CreateProcessKX - CefAddOn - Could not create process of {0} - err: {1}", RedactSecrets(shown),
            error);
        return error;
    }
    process = child.release();
    return 0;
}

int CProcessUtils::ExecProcessKX(const std::wstring& command, const std::wstring& arguments, int timeoutMs)
{
    void* process = nullptr;
    const int error = CreateProcessKX(command, arguments, process, false);
    if (error != 0)
        return error;
    std::unique_ptr<Platform::ChildProcess> child(Record(process));
    const int budget = timeoutMs == 0 ? kDefaultExecBudgetMs : std::max(timeoutMs, 0);
    if (child->WaitFor(budget) == Platform::ChildProcess::WaitEnd::Ended)
        return child->ExitCode().value_or(Platform::ChildProcess::LostExitCode);
    child->Kill();
    return kTimedOutExitCode;
}

bool CProcessUtils::IsProcessRunning(void* process)
{
    return process != nullptr && Record(process)->IsRunning();
}

bool CProcessUtils::IsProcessRunning(std::wstring exeName, bool exact, long long& processId)
{
    processId = 0;
    const std::optional<long long> found =
        Platform::FindProcessByExecutableName(CTextConversions::WstringToStringUTF8(exeName), exact);
    if (!found)
        return false;
    processId = *found;
    return true;
}

void CProcessUtils::CloseProcess(void* process)
{
    if (process == nullptr)
        return;
    std::unique_ptr<Platform::ChildProcess> child(Record(process));
    child->Kill();
}

std::wstring CProcessUtils::GetProcessFilePath()
{
    return WidePath(Platform::CurrentExecutablePath());
}

bool CProcessUtils::GetProcessWindowHandle(unsigned long, void*& window)
{
    window = nullptr;
    return false;
}

// Windows here are the window layer's records, whatever process shows them:
// bringing one forward makes it the one in front, which the focus listeners hear of.
void CProcessUtils::BringApplicationToForeground(void* window)
{
    if (window != nullptr)
        Platform::WindowFocus::SetForeground(reinterpret_cast<Platform::WindowHandle>(window));
}

void CProcessUtils::BringProcessToForeground(long long processId)
{
    void* window = nullptr;
    if (GetProcessWindowHandle(static_cast<unsigned long>(processId), window))
        BringApplicationToForeground(window);
    else
        KX_LOG_AS(true, "CUtils::BringProcessToForeground", "Could not find window for process ID: {0}", processId);
}

void* CProcessUtils::GetAnyWindowByCaption(const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    const Platform::WindowHandle window =
        Platform::WindowTable::FindTopLevelByCaption(CTextConversions::WstringToStringUTF8(text));
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

void CProcessUtils::HideApplication(void*, bool)
{
}

bool CProcessUtils::IsApplicationHidden(void*)
{
    // No window of another program is visible here.
    return true;
}

void CProcessUtils::SwitchToWindow(void*, bool)
{
}

void CProcessUtils::CloseWindow(void*)
{
}

bool CProcessUtils::OpenFile(const std::wstring& path, bool)
{
    // The opener hands the file to a program it does not start as our child (or to
    // one that already runs), so there is no process to wait for beyond the opener.
    return RunOpener("CUtils::OpenFile", path);
}

bool CProcessUtils::OpenWebPage(const std::wstring& url)
{
    return RunOpener("CUtils::OpenWebPage", url);
}
