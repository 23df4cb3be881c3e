#pragma once
// The crash guard around code that the host or the system calls into (host entry
// points, the hidden window's procedure, the flat entry points, thread bodies).
// While the body runs, a fault on its thread passes CUtils::UnhandledExceptionHandler
// first and then goes on as it would have without the guard.
#include "Diagnostics/CrashHandling.h"
#include "Library/DLLExport.h"

// The guarded region of the calling thread, for the lifetime of the object.
class DLLExport CrashGuardScope {
public:
    CrashGuardScope();
    ~CrashGuardScope();
    CrashGuardScope(const CrashGuardScope&) = delete;
    CrashGuardScope& operator=(const CrashGuardScope&) = delete;
};

// Runs the body under the guard where the host supports it (SupportCrashHandling),
// after the crash-report video request; otherwise runs it plainly.
template <typename Body>
void RunCrashGuarded(Body&& body)
{
    if (!CCrashHandling::SupportCrashHandling()) {
        body();
        return;
    }
    CCrashHandling::CrashHandlerAddVideo();
    CrashGuardScope guard;
    body();
}
