#pragma once
// Crash handling of code that the host calls into: the filter of the crash guard
// (CrashGuard.h), the crash-report video request and the switches around them.
// Reached as CUtils::... (utils.h).
#include "Library/DLLExport.h"

namespace Platform {
struct FaultRecord;
}

class DLLExport CCrashHandling {
public:
    // The guard's filter, run on the faulting thread inside the signal handler.
    // When the faulting stack runs through the suite's own code, it tells the user
    // to save and restart and appends the two entries of the exception log. Always
    // 0: the fault goes on to the handling that was there before the guard.
    static int UnhandledExceptionHandler(unsigned int code, const Platform::FaultRecord* info);
    // Asks the crash reporter for a screen video while the maker's debug monitor
    // ("Korvex_DebugMonitor.NET.exe") runs. Finding it takes a walk of all
    // processes: the answer that it does not run is kept for DebugMonitorAnswerMs,
    // the answer that it runs is looked up anew on every call. Always 0.
    static int CrashHandlerAddVideo();
    static constexpr int DebugMonitorAnswerMs = 3000;
    // False when the module id contains "ZWCAD": that host runs our code unguarded.
    static bool SupportCrashHandling();
    // Looks for the crash reporter and its sender in the module folder; no other effect.
    static void UninstallCRExceptionFiler();
};
