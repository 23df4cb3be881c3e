/*
 * Opens and closes a guarded region on the calling thread. The constructor readies the backtrace,
 * the code ranges and the log paths before it arms the fault guard, so that a fault handed to
 * ReportFault finds all of them in place.
 */
#include "Diagnostics/CrashGuard.h"

#include <mutex>

#include "Diagnostics/Backtrace.h"
#include "Diagnostics/ExceptionLog.h"
#include "Platform/FaultSignals.h"
#include "Platform/OwnCode.h"

namespace {

thread_local int t_openScopes = 0;

void ReportFault(const Platform::FaultRecord& fault)
{
    CCrashHandling::UnhandledExceptionHandler(fault.exceptionCode, &fault);
}

} // namespace

CrashGuardScope::CrashGuardScope()
{
    // Everything the filter needs is made ready here, where it is safe to.
    static std::once_flag unwinderReady;
    std::call_once(unwinderReady, DebugUtils::Backtrace::WarmUp);
    Platform::RefreshOwnCodeRanges();
    if (t_openScopes++ == 0)
        ExceptionLog::PrepareForThisThread();
    Platform::EnterFaultGuard(ReportFault);
}

CrashGuardScope::~CrashGuardScope()
{
    Platform::LeaveFaultGuard();
    --t_openScopes;
}
