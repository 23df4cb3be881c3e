#pragma once
// Programs that the process started and no longer waits for (a desktop opener
// that has not ended within its short wait), collected when they end, so that
// none stays behind as a zombie. Once per process: the library copy that started
// a program may be unloaded before the program ends. One thread of its own
// waits for all of them, started at the first adoption.
#include <cstddef>

#include "Platform/PlatformExport.h"

namespace Platform {

class KXPlatformExport ChildReaper {
public:
    // At most this many programs wait to be collected at one time.
    static constexpr std::size_t MostWaiting = 64;

    // Collects the child process `pid` of this process once it ends. False when it
    // cannot be watched (MostWaiting reached, or no descriptor left): the caller
    // then ends and collects it itself.
    static bool Adopt(int pid);
    // How many adopted programs have not been collected yet.
    static std::size_t Waiting();
};

} // namespace Platform
