#include "MTUtils/Thread.h"

#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "Diagnostics/CrashGuard.h"
#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "MTUtils/StopRequest.h"

namespace MTUtils {

// What the thread and its owner share; it lives as long as either needs it, so a
// detached thread never touches freed memory of the Thread object.
struct Thread::State {
    State(StartFunction startFunction, void* startArgument, bool running)
        : start(startFunction), argument(startArgument), resumed(running)
    {
    }

    StartFunction start;
    void* argument;
    std::mutex mutex;
    std::condition_variable changed;
    bool resumed;
    bool cancelled = false; // destroyed before it was ever resumed
    bool finished = false;
    StopRequest stop;
};

Thread::Thread(StartFunction start, void* argument, bool startNow)
    : m_state(std::make_shared<State>(start, argument, startNow)), m_started(startNow)
{
    try {
        m_thread = std::thread(Routine, m_state);
    } catch (const std::system_error& error) {
        throw KXException(error.code().value(), "Thread initialization failed");
    }
}

Thread::~Thread()
{
    Join();
    if (!m_thread.joinable())
        return;
    if (!m_started && !IsCallingThread()) {
        // Never resumed: release it without running the body.
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->cancelled = true;
        }
        m_state->changed.notify_all();
        m_thread.join();
        return;
    }
    // Destroyed by its own thread: nothing can wait for it.
    m_thread.detach();
}

void Thread::Routine(std::shared_ptr<State> state)
{
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&] { return state->resumed || state->cancelled; });
        if (state->cancelled)
            return;
    }
    {
        const StopRequest::Scope current(&state->stop);
        RunCrashGuarded([&] { state->start(state->argument); });
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
    }
    state->changed.notify_all();
}

void Thread::Resume()
{
    if (m_started)
        return;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->resumed = true;
    }
    m_state->changed.notify_all();
    m_started = true;
}

void Thread::Join()
{
    if (!m_started || !m_thread.joinable() || IsCallingThread())
        return;
    if (!AwaitEnd(m_joinTimeoutMs)) {
        // The body still runs on what its owner holds, which the owner frees once
        // this returns: the thread is asked to stop, and waited for until it ends.
        KX_LOG(true, "Thread did not end within {0} ms: asked to stop and waited for until it ends", m_joinTimeoutMs);
        m_state->stop.Raise();
        AwaitEnd(-1);
    }
    m_thread.join();
}

void Thread::Kill()
{
    if (m_started && m_thread.joinable())
        m_state->stop.Raise();
}

bool Thread::IsRunning() const
{
    if (!m_started)
        return false;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return !m_state->finished;
}

bool Thread::IsStopRequested() const
{
    return m_state->stop.IsRaised();
}

bool Thread::IsCallingThread() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

bool Thread::AwaitEnd(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    const auto ended = [this] { return m_state->finished; };
    if (timeoutMs < 0) {
        m_state->changed.wait(lock, ended);
        return true;
    }
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

void Thread::YieldCoresOnWake()
{
    // A batch thread's wake-up does not preempt the running thread; it needs no
    // privilege, and where it is refused the thread stays as it was.
    sched_param parameters {};
    sched_setscheduler(0, SCHED_BATCH, &parameters);
}

} // namespace MTUtils
