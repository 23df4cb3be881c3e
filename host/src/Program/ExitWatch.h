#pragma once
// korvex-host's watch over its own end. A thread of its own takes SIGINT and
// SIGTERM (which the caller has blocked on every thread) for the whole life of
// the process, the exit included:
// - the first signal begins the process's stop (Platform::ProcessStop), which
//   ends the waits of a main-thread handler that runs, and asks the host's loop
//   to quit;
// - a second signal ends the process at once;
// - the exit has one deadline, ExitDeadlineSeconds from the first signal or from
//   the loop's end, whichever comes first: past it, the watch names the step the
//   exit is in (what still waits) and ends the process.
// Files the host and the add-ons store are written beside and moved into place,
// so a process ended this way loses nothing stored.
#include <csignal>
#include <string>

namespace HostProgram {

// The exit takes at most this long; a thread that does not end after its stop
// was raised holds it no longer.
constexpr int ExitDeadlineSeconds = 20;
// The exit code of a process that its exit's deadline ended.
constexpr int ExitDeadlineExit = 4;

class ExitWatch {
public:
    // Starts the watch over `signals`, which every thread has blocked.
    static void Start(const sigset_t& signals);
    // The main thread tells what the exit does now, for the line that names what
    // still waits; the first step also begins the exit's deadline.
    static void Step(const std::string& step);
};

} // namespace HostProgram
