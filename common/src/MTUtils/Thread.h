#pragma once
// A thread that runs a start function with an argument, created running or
// suspended. Its body runs under the crash guard where the host supports it.
//
// A thread cannot be ended safely from outside on this platform: where a join
// times out, or on Kill, the thread is asked to stop: its StopRequest is raised.
// The bodies that wait on the outside world read it (outgoing connections end
// their waits at once with an exception, an unpacking stops and takes back what
// it wrote, the wait for the system-wide plug-in update lock gives up); other
// bodies may test IsStopRequested. A wait that does not read it is not cut short:
// name resolution, above all, runs to the resolver's own time-out before an
// outgoing connection's bounds and its watch of the request begin. A join still returns only once the body has
// ended, so that what the body uses (its owner, the argument) is never freed
// under it; the time-out only logs an error.
#include <memory>
#include <thread>

#include "Library/DLLExport.h"

namespace MTUtils {

class DLLExport Thread {
public:
    using StartFunction = void (*)(void*);
    static constexpr int DefaultJoinTimeoutMs = 300000;

    // Throws KXException ("Thread initialization failed", the system's error code)
    // when the thread cannot be created.
    Thread(StartFunction start, void* argument, bool startNow);
    // Joins (see Join); a thread that was never resumed never runs its body.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Lets a suspended thread run; nothing when it already runs.
    void Resume();
    // Waits for the body to end. After the join time-out an error is logged, the
    // thread is asked to stop, and the wait goes on until the body has ended.
    // Returns at once when called by the thread itself or when the thread was
    // never started.
    void Join();
    // Raises the stop request of a started thread, without waiting; nothing when
    // never started. A later Join or the destructor waits for its end.
    void Kill();
    // Started and the body has not ended yet.
    bool IsRunning() const;
    // Whether Kill or a timed-out Join raised the thread's stop request.
    bool IsStopRequested() const;

    // Marks the calling thread as one whose wake-ups do not take a core from the
    // thread running there: woken, it runs on an idle core or at the running
    // thread's next turn. For many short-lived service threads (the HTTP workers)
    // beside one thread that all of them wait for (the host's main thread).
    static void YieldCoresOnWake();

    // The time-out of Join (DefaultJoinTimeoutMs unless changed).
    void SetJoinTimeoutMs(int milliseconds) { m_joinTimeoutMs = milliseconds; }

private:
    struct State;
    static void Routine(std::shared_ptr<State> state);
    bool IsCallingThread() const;
    // Waits up to timeoutMs (negative: without limit) for the body to end; true
    // when it has.
    bool AwaitEnd(int timeoutMs);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
    bool m_started;
    int m_joinTimeoutMs = DefaultJoinTimeoutMs;
};

} // namespace MTUtils
