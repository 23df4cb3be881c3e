#pragma once
// The moment the process begins to stop: the host raises it when SIGTERM or
// SIGINT arrives, before its loop ends. From then on every wait of the host's
// main thread on the outside world ends as that of a thread whose stop request
// was raised (MTUtils::StopRequest answers it on the main thread of each library
// copy), so a handler that waits for a server, a lock or a child process gives up
// at once instead of holding the exit. Once begun it stays begun.
#include "Platform/PlatformExport.h"

namespace Platform {

class KXPlatformExport ProcessStop {
public:
    // Any thread; a second call does nothing.
    static void Begin();
    static bool HasBegun();
    // A descriptor that reads as ready from the moment stopping begins, for waits
    // on descriptors to watch beside their own; -1 when the system had none to
    // give (such waits end by their time-out, and HasBegun still tells).
    static int Descriptor();
    // Forgets that stopping began, for a process that runs a host again after a
    // stop (the tests); nobody may be waiting meanwhile.
    static void Reset();
};

} // namespace Platform
