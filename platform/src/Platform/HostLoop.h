#pragma once
// The process-wide main-thread loop. One thread of the process is the main
// thread; every message posted to a message window and every event-loop call goes
// into one queue, from any thread, and is handled on the main thread in the order
// of posting. The host drives the loop (Run, RunUntil, Drain); tests drive it the
// same way. Handling never holds the queue's lock, so a handler may post again.
//
// A message posted to a window that no longer exists when its turn comes is
// dropped, as is a message nobody handles. An exception out of a handler is
// reported (Platform::Report) and the loop goes on with the next entry.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "Platform/PlatformExport.h"
#include "Platform/WindowTable.h"

namespace Platform {

class KXPlatformExport HostLoop {
public:
    // The calling thread becomes the main thread (the host does this once at start).
    static void MakeCurrentThreadMain();
    // For tests, which play the host one after another in one process: no thread
    // is the main thread any more, as before the first MakeCurrentThreadMain.
    // Queued entries and a waiting Quit stay.
    static void ForgetMainThread();
    // False until a main thread has been set.
    static bool HasMainThread();
    static bool IsMainThread();

    // Queues a message for its window's procedure; false when the window does not
    // exist at the time of posting. Any thread.
    static bool Post(const WindowMessage& message);
    // Queues a call to run on the main thread at its turn. Any thread.
    static void PostCall(std::function<void()> call);

    // Main thread only (elsewhere they do nothing and answer 0 or false).
    // Handles the entries queued before the call; answers how many.
    static std::size_t Drain();
    // Handles entries as they come until `done` answers true or `bound` has
    // passed; answers the last answer of `done`.
    static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);
    // Handles entries as they come until Quit is called.
    static void Run();

    // Ends Run (from any thread); asked while no Run is active, it ends the next
    // Run at once.
    static void Quit();
    // Whether a Quit waits to be taken by a Run (or by TakeQuit).
    static bool IsQuitRequested();
    // Takes a waiting Quit, as Run does; false when none was waiting.
    static bool TakeQuit();
    // Entries waiting to be handled.
    static std::size_t PendingCount();
};

} // namespace Platform
