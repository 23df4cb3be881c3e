#pragma once
// Starts every program of the process: one thread of its own starts them, a
// thread that lives as long as the process (started at the first start, never
// ended, its state never destroyed, so that starts work while the process exits
// and static objects are being destroyed).
//
// Why one long-lived thread: a program that must not outlive the process (one
// that the process waits on for a bounded job) is given SIGKILL as its
// parent-death signal, and the system sends that signal when the THREAD that
// started the program ends, not the process. Started from this thread, such a
// program ends with the process however the process ends (its exit, a forced
// exit, SIGKILL), and never because a short-lived thread that asked for it
// ended.
//
// A start costs the same whatever memory the process holds: the started copy
// shares the process's memory (nothing is copied) and runs on a small stack of
// its own until its program runs, while the starting thread waits. The copy
// makes only calls that are safe in a signal handler, on data prepared before
// it began, and runs no signal handler of the process; nothing is allocated.
//
// Every start is bounded: a start whose program does not begin within its bound
// (its program's file on a file system that does not answer holds the starting
// thread, and the starts behind it) fails with ETIMEDOUT, and a start that waits
// behind a start that holds the thread ends at the caller's stop.
#include <string>
#include <vector>

#include "Platform/PlatformExport.h"

namespace Platform {

class KXPlatformExport ChildStarter {
public:
    // How long a start may take by default, its wait for the starting thread
    // included; a program begins within milliseconds.
    static constexpr int DefaultBoundMs = 5000;
    // A start that has taken this long holds the starting thread: a start that
    // waits behind it ends at its caller's stop.
    static constexpr int HeldAfterMs = 500;

    // What to start.
    struct Plan {
        // arguments[0] is the program: a path when it holds '/', else a name
        // searched in the PATH of this process.
        std::vector<std::string> arguments;
        // The program's whole environment, "NAME=value" entries.
        std::vector<std::string> environment;
        // Standard input from this descriptor; -1: this process's own.
        int input = -1;
        // Standard output and error to this descriptor; -1: this process's own.
        int output = -1;
        // The program ends when this process ends (parent-death signal SIGKILL).
        bool endsWithProcess = false;
        // The program runs in a process group of its own, whose id is the
        // program's: what it starts can be ended with it (the group signalled as
        // one), and signals that a terminal sends this process's group (Ctrl-C)
        // do not reach them.
        bool ownGroup = false;
        // The program runs in a session of its own, and so does what it starts:
        // signals that a terminal sends this process's group (Ctrl-C) do not
        // reach them. It is still a child of this process.
        bool ownSession = false;
        // The program runs in a session of its own and is no child of this
        // process: nobody here collects it or ends it (an updater).
        bool detached = false;
        // How long the start may take in all.
        int boundMs = DefaultBoundMs;
        // Reads ready once the caller's stop is raised; -1: none. A start that
        // waits behind a start holding the starting thread ends then; one that
        // the thread serves runs on within its bound, so that programs still
        // start while the process stops.
        int stopDescriptor = -1;
    };

    // Starts the program with the signal handling a new program expects and no
    // descriptor of ours beyond the first three. Answers 0 once the program runs
    // (its process id in `pid`; 0 for a detached one), or the error number of the
    // start: ENOENT for a program that does not exist, EAGAIN when the starting
    // thread cannot run, ETIMEDOUT when the program did not begin within the
    // bound, ECANCELED when the stop ended the wait behind a held start. A
    // program that begins after its start has failed so is ended at once.
    static int Start(const Plan& plan, int& pid);
};

} // namespace Platform
