#include "Diagnostics/CrashHandling.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

#include "Diagnostics/Backtrace.h"
#include "Diagnostics/ExceptionLog.h"
#include "Library/utils.h"
#include "Platform/CrashReporter.h"
#include "Platform/FaultSignals.h"
#include "Platform/OwnCode.h"

namespace {

// Frames of the filter itself and the signal delivery come before the fault; this
// many are passed over when the faulting instruction is not among the frames.
constexpr int kFilterFrames = 4;

// Whether the faulting stack runs through the suite's own code: the faulting
// instruction or one of its callers lies in an own module. Async-signal-safe.
bool PassesThroughOwnCode(const Platform::FaultRecord* info)
{
    const void* instruction = info != nullptr ? info->instruction : nullptr;
    if (instruction != nullptr && Platform::IsOwnCodeAddress(instruction))
        return true;
    DebugUtils::Backtrace stack(1);
    int first = kFilterFrames;
    for (int i = 0; i < stack.Count(); ++i) {
        if (instruction != nullptr && stack.Frame(i) == instruction) {
            first = i;
            break;
        }
    }
    for (int i = first; i < stack.Count(); ++i) {
        if (Platform::IsOwnCodeAddress(stack.Frame(i)))
            return true;
    }
    return false;
}

// A message box cannot be shown from a signal handler: its text goes to the
// standard error stream.
void ShowFatalExceptionNotice()
{
    const char text[] = "Fatal Exception: Please save your work and restart CAD program.\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof(text) - 1);
    (void)ignored;
}

} // namespace

int CCrashHandling::UnhandledExceptionHandler(unsigned int code, const Platform::FaultRecord* info)
{
    if (!PassesThroughOwnCode(info))
        return 0;
    ShowFatalExceptionNotice();
    ExceptionLog::AppendUnhandledException(code);
    return 0;
}

namespace {

// Whether the debug monitor runs. Looking costs a walk of every process of the
// machine, and the guard asks before each message of the hidden window (each
// request the web API hands to the main thread). The usual answer, that it does
// not run, is kept for DebugMonitorAnswerMs: a monitor started meanwhile is seen
// that much later. That it runs is looked up every time, so that the reporter
// is never loaded after the monitor ended.
bool DebugMonitorRunning()
{
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static std::optional<Clock::time_point> absentSince;
    const std::lock_guard lock(mutex);
    const Clock::time_point now = Clock::now();
    if (absentSince && now - *absentSince < std::chrono::milliseconds(CCrashHandling::DebugMonitorAnswerMs))
        return false;
    long long processId = 0;
    const bool running = CUtils::IsProcessRunning(L"Korvex_DebugMonitor.NET.exe", true, processId);
    absentSince = running ? std::nullopt : std::optional<Clock::time_point>(now);
    return running;
}

} // namespace

int CCrashHandling::CrashHandlerAddVideo()
{
    if (DebugMonitorRunning())
        Platform::RequestCrashReportVideo(CUtils::WstringToStringUTF8(CUtils::GetModuleDirPath()));
    return 0;
}

bool CCrashHandling::SupportCrashHandling()
{
    return CUtils::GetModuleId(false).find(L"ZWCAD") == std::wstring::npos;
}

void CCrashHandling::UninstallCRExceptionFiler()
{
    std::wstring folder = CUtils::GetModuleDirPath() + L"/";
    CUtils::FileExists(folder + L"Korvex_CrashReporter.dll");
    CUtils::FileExists(folder + L"Korvex_CrashSender.exe");
}
