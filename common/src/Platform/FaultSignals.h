#pragma once
// The stand-in for structured-exception guards: while a thread runs guarded code,
// hardware faults and aborts (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) first reach
// the guard's filters, on an alternate stack; then the handlers that were there
// before are put back and the signal is raised again, so the process ends, or the
// host handles the fault, just as without the guard.

namespace Platform {

struct FaultRecord {
    int signal;
    int signalCode; // si_code of the signal
    // The code the original platform reports for such a fault: 0xC0000005 for
    // SIGSEGV and SIGBUS, 0xC0000094 for SIGFPE, 0xC000001D for SIGILL and
    // 0xC0000409 for SIGABRT.
    unsigned int exceptionCode;
    const void* instruction; // the faulting instruction; null when unknown
    const void* dataAddress; // the address the fault concerns, when any
};

// Called on the faulting thread inside the signal handler: only async-signal-safe
// work is allowed.
using FaultFilter = void (*)(const FaultRecord& fault);

// Enters a guarded region on the calling thread. Regions nest; on a fault the
// filters of every open region of the thread run, innermost first.
void EnterFaultGuard(FaultFilter filter);
// Leaves the innermost region of the calling thread.
void LeaveFaultGuard();

// The exception code for a signal (see FaultRecord); 0 for other signals.
unsigned int ExceptionCodeOfSignal(int signal);

} // namespace Platform
