#pragma once
// korvex-host's watch over its own end, from its first moment to its last. A
// thread of its own takes SIGINT and SIGTERM (which Start blocks on every thread)
// for the whole life of the process, the start and the exit included:
// - the first signal begins the process's stop (Platform::ProcessStop), which
//   ends the waits of the main thread (a start step, a handler that runs), and
//   asks the host's loop to quit (HostLoop::Quit, which also ends a loop not yet
//   run at once);
// - a second signal ends the process at once, with 128 + the signal;
// - the exit has one deadline, ExitDeadlineSeconds from the first signal or from
//   the moment the main thread begins its exit (ExitBegins), whichever comes
//   first: past it, the watch names the step the main thread is in (what still
//   waits) and ends the process with ExitDeadlineExit.
// Files the host and the add-ons store are written beside and moved into place,
// so a process ended this way loses nothing stored.
#include <string>

namespace HostProgram {

// The exit takes at most this long; a thread that does not end after its stop
// was raised holds it no longer.
constexpr int ExitDeadlineSeconds = 20;
// The exit code of a process that its exit's deadline ended.
constexpr int ExitDeadlineExit = 4;

class ExitWatch {
public:
    // Blocks SIGINT and SIGTERM on the calling thread (the main thread, before it
    // starts any other: threads inherit the block) and starts the watch. When the
    // watch cannot start, says so on standard error and leaves both signals
    // unblocked with their default action, which ends the process; answers false.
    static bool Start();
    // The main thread tells what it does now, for the lines that name what still
    // waits.
    static void Step(const std::string& step);
    // The main thread begins its exit with this step: the exit's deadline begins
    // unless a signal began it.
    static void ExitBegins(const std::string& step);
    // The process is about to end: signals that came but were not yet taken are
    // taken now, so that a second signal sent together with the first still ends
    // the process with 128 + its number, however fast the exit ran.
    static void TakePendingSignals();
};

} // namespace HostProgram
