#pragma once
// Starts every program of the process: one thread of its own forks and runs
// them, a thread that lives as long as the process (started at the first start,
// never ended, its state never destroyed, so that starts work while the process
// exits and static objects are being destroyed).
//
// Why one long-lived thread: a program that must not outlive the process (one
// that the process waits on for a bounded job) is given SIGKILL as its
// parent-death signal, and the system sends that signal when the THREAD that
// started the program ends, not the process. Started from this thread, such a
// program ends with the process however the process ends (its exit, a forced
// exit, SIGKILL), and never because a short-lived thread that asked for it
// ended.
//
// Between fork and exec the started copy makes only calls that are safe after a
// fork in a threaded process, and runs none of the handlers that libraries
// register for a forked child; everything else is prepared before the fork.
#include <string>
#include <vector>

#include "Platform/PlatformExport.h"

namespace Platform {

class KXPlatformExport ChildStarter {
public:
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
        // The program runs in a session of its own, and so does what it starts:
        // signals that a terminal sends this process's group (Ctrl-C) do not
        // reach them. It is still a child of this process.
        bool ownSession = false;
        // The program runs in a session of its own and is no child of this
        // process: nobody here collects it or ends it (an updater).
        bool detached = false;
    };

    // Starts the program with the signal handling a new program expects and no
    // descriptor of ours beyond the first three. Answers 0 once the program runs
    // (its process id in `pid`; 0 for a detached one), or the error number of the
    // start (ENOENT for a program that does not exist, EAGAIN when the starting
    // thread cannot run).
    static int Start(const Plan& plan, int& pid);
};

} // namespace Platform
