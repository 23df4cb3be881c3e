#pragma once
// A request that a thread give up what it waits for from the outside world:
// other machines (outgoing connections), other processes (the system-wide
// plug-in update lock) and the disk (unpacking a package). Thread::Kill raises the
// request of the thread it stops, and so does a Join that timed out; the bodies
// that wait on the outside world read it, so that they end at once instead of
// when the peer lets them. A raised request stays raised.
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
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    void Raise();
    bool IsRaised() const { return m_raised.load(); }
    // What a wait on descriptors watches to end when the request is raised, made
    // on first use; -1 when the system has no descriptor left for it (such a wait
    // then ends by its time-out, and IsRaised still tells).
    int Descriptor();

    // The request of the calling thread: that of the MTUtils::Thread whose body
    // runs on it; null on threads started otherwise (the host's main thread, the
    // threads of a worker group).
    static StopRequest* OfCurrentThread();
    // Whether the calling thread has a request and it is raised.
    static bool IsRaisedForCurrentThread();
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
    std::mutex m_lock;
    std::unique_ptr<Platform::WakeSignal> m_signal;
    bool m_signalRefused = false;
};

} // namespace MTUtils
