#pragma once
// Programs that the process started and no longer waits for (a desktop opener
// that has not ended within its short wait), collected when they end, so that
// none stays behind as a zombie. Nobody ends them: they are the user's. Once per
// process: the library copy that started a program may be unloaded before the
// program ends. One thread of its own waits for all of them, started at the
// first adoption.
//
// The thread watches up to MostWatched programs through descriptors that tell
// their end at once; programs beyond those, or for which the system gives no
// such descriptor, are looked at every LookPeriodMs instead, up to MostLookedAt.
#include <cstddef>

#include "Platform/PlatformExport.h"

namespace Platform {

class KXPlatformExport ChildReaper {
public:
    // At most this many programs are watched through a descriptor at one time.
    static constexpr std::size_t MostWatched = 64;
    // At most this many further programs are looked at in turn (a few bytes each).
    static constexpr std::size_t MostLookedAt = 4096;
    // How often the programs looked at in turn are looked at.
    static constexpr int LookPeriodMs = 500;

    // Collects the child process `pid` of this process once it ends. False when
    // it cannot be taken (every place taken, or the reaper's thread cannot run):
    // it then runs on, and nobody collects it.
    static bool Adopt(int pid);
    // How many adopted programs have not been collected yet.
    static std::size_t Waiting();
};

} // namespace Platform
