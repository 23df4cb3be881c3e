#pragma once
// The module's exception log: "<module file name>_exception.log" in the module's
// log folder (<ProgramData>/Korvex/<module id>/Logs), appended to, never truncated.
// The crash guard writes it from a signal handler, so its paths are worked out
// beforehand, per thread, when the thread enters its outermost guard.

namespace ExceptionLog {

// Works out the folder and file for the calling thread. Not async-signal-safe.
void PrepareForThisThread();

// Creates the folder with its missing parents and appends the two entries of an
// unhandled exception with the given code. Async-signal-safe; nothing happens when
// the thread has not been prepared, and failures lose the entries silently.
void AppendUnhandledException(unsigned int code);

} // namespace ExceptionLog
