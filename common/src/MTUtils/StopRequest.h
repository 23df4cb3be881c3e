#pragma once
// A request that a thread give up what it waits for from the outside world:
// other machines (outgoing connections), other processes (the system-wide
// plug-in update lock, child processes) and the disk (unpacking a package, folder
// locks). Thread::Kill raises the request of the thread it stops, and so does a
// Join that timed out; the bodies that wait on the outside world read it, so that
// they end at once instead of when the peer lets them. A raised request stays
// raised. The host's main thread has one too: it is raised when the process begins
// to stop (Platform::ProcessStop), so a main-thread handler's waits end as a
// worker's do.
//
// A wait ends at a stop only where it reads the request: between the steps of
// name resolution, for one, it cannot be read (see Platform/TcpSockets.h).
//
// Waits on descriptors watch Descriptor() beside their own: it reads as ready
// once the request is raised, which ends such a wait without polling.
#include <atomic>
#include <memory>
#include <mutex>

#include "Library/DLLExport.h"

namespace Platform {
class WakeSignal;
}

namespace MTUtils {

class DLLExport StopRequest {
public:
    StopRequest();
    ~StopRequest();
    // The main thread's: raised exactly while the process stops.
    struct ProcessWide {};
    explicit StopRequest(ProcessWide);
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    // On the main thread's request: begins the process's stop.
    void Raise();
    bool IsRaised() const;
    // What a wait on descriptors watches to end when the request is raised, made
    // on first use; -1 when the system has no descriptor left for it (such a wait
    // then ends by its time-out, and IsRaised still tells).
    int Descriptor();

    // The request of the calling thread: that of the MTUtils::Thread whose body
    // runs on it, the process-wide one on the host's main thread; null on threads
    // started otherwise (the threads of a worker group).
    static StopRequest* OfCurrentThread();
    // Whether the calling thread has a request and it is raised.
    static bool IsRaisedForCurrentThread();
    // Sleeps for `milliseconds`, or less when the calling thread's request is
    // raised meanwhile: what a loop that polls the outside world waits between
    // two looks. False when the request is raised.
    static bool PauseForCurrentThread(int milliseconds);
    // Makes `request` (may be null) the calling thread's for the scope's
    // lifetime; MTUtils::Thread does so around its body.
    class DLLExport Scope {
    public:
        explicit Scope(StopRequest* request);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        StopRequest* m_previous;
    };

private:
    std::atomic<bool> m_raised{false};
    const bool m_processWide = false;
    std::mutex m_lock;
    std::unique_ptr<Platform::WakeSignal> m_signal;
    bool m_signalRefused = false;
};

} // namespace MTUtils
