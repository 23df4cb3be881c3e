/*
 * Holds the queue that other threads fill and the main thread empties. Post and PostCall both turn
 * their work into a plain callable and put it in one deque, and Drain takes the callables out one
 * by one and runs each with the lock released. Run and RunUntil alternate Drain with a wait on a
 * condition variable that Enqueue and Quit signal. MakeCurrentThreadMain has to come first,
 * because the three draining methods return at once on any thread not marked as main.
 */
#include "Platform/HostLoop.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "Platform/UserInterface.h"

namespace Platform {

namespace {

// The mutex guards queue and quitRequested, the two things the waits test. The main-thread fields
// are atomics, so IsMainThread needs no lock.
struct Loop {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> queue;
    bool quitRequested = false;
    std::atomic<bool> hasMainThread{false};
    std::atomic<std::thread::id> mainThread{};
};

Loop& LoopState()
{
    // Never destroyed: threads may post while the process exits.
    static auto* loop = new Loop();
    return *loop;
}

void Enqueue(std::function<void()> entry)
{
    Loop& loop = LoopState();
    {
        std::lock_guard<std::mutex> lock(loop.mutex);
        loop.queue.push_back(std::move(entry));
    }
    loop.posted.notify_all();
}

// An empty function means the queue was empty: Post queues a lambda and PostCall refuses empty
// calls, so no queued entry is itself empty.
std::function<void()> TakeFront()
{
    Loop& loop = LoopState();
    std::lock_guard<std::mutex> lock(loop.mutex);
    if (loop.queue.empty())
        return nullptr;
    std::function<void()> entry = std::move(loop.queue.front());
    loop.queue.pop_front();
    return entry;
}

void Handle(const std::function<void()>& entry)
{
    try {
        entry();
    } catch (const std::exception& error) {
        Report("Platform::HostLoop", std::string("A posted entry's handler threw: ") + error.what());
    } catch (...) {
        Report("Platform::HostLoop", "A posted entry's handler threw an unknown exception");
    }
}

void Deliver(const WindowMessage& message)
{
    // Looked up again at delivery, because the window may have gone since Post checked it.
    const WindowProcedure procedure = WindowTable::ProcedureOf(message.window);
    if (procedure)
        procedure(message);
}

// Waits until something is queued, Quit is asked or the deadline passes.
void WaitForEntries(std::chrono::steady_clock::time_point deadline)
{
    Loop& loop = LoopState();
    std::unique_lock<std::mutex> lock(loop.mutex);
    loop.posted.wait_until(lock, deadline, [&loop]() { return !loop.queue.empty() || loop.quitRequested; });
}

} // namespace

void HostLoop::MakeCurrentThreadMain()
{
    Loop& loop = LoopState();
    // The id is stored before the flag, so a thread that sees the flag set also finds the id.
    // ForgetMainThread clears them in the opposite order.
    loop.mainThread.store(std::this_thread::get_id());
    loop.hasMainThread.store(true);
}

void HostLoop::ForgetMainThread()
{
    Loop& loop = LoopState();
    loop.hasMainThread.store(false);
    loop.mainThread.store(std::thread::id());
}

bool HostLoop::HasMainThread()
{
    return LoopState().hasMainThread.load();
}

bool HostLoop::IsMainThread()
{
    Loop& loop = LoopState();
    return loop.hasMainThread.load() && loop.mainThread.load() == std::this_thread::get_id();
}

bool HostLoop::Post(const WindowMessage& message)
{
    if (!WindowTable::ProcedureOf(message.window))
        return false;
    Enqueue([message]() { Deliver(message); });
    return true;
}

void HostLoop::PostCall(std::function<void()> call)
{
    if (call)
        Enqueue(std::move(call));
}

std::size_t HostLoop::Drain()
{
    if (!IsMainThread())
        return 0;
    // Counting first bounds the pass: with 3 entries queued and a handler that posts a fourth,
    // this returns 3 and leaves one, so handlers that keep posting cannot trap the caller here.
    std::size_t waiting = PendingCount();
    std::size_t handled = 0;
    for (; handled < waiting; ++handled) {
        const std::function<void()> entry = TakeFront();
        // A handler may itself call Drain and empty the queue early.
        if (!entry)
            break;
        Handle(entry);
    }
    return handled;
}

bool HostLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    if (!IsMainThread())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        Drain();
        if (done())
            return true;
        // Tested after a Drain, so even a zero bound handles what is already queued.
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        WaitForEntries(deadline);
    }
}

void HostLoop::Run()
{
    if (!IsMainThread())
        return;
    Loop& loop = LoopState();
    for (;;) {
        Drain();
        std::unique_lock<std::mutex> lock(loop.mutex);
        // The predicate is tested under the lock before sleeping, so an entry or Quit that arrived
        // after Drain is not missed.
        loop.posted.wait(lock, [&loop]() { return !loop.queue.empty() || loop.quitRequested; });
        if (loop.quitRequested) {
            // Cleared so that one request ends one Run; entries still queued stay for a later
            // drain.
            loop.quitRequested = false;
            return;
        }
    }
}

void HostLoop::Quit()
{
    Loop& loop = LoopState();
    {
        std::lock_guard<std::mutex> lock(loop.mutex);
        loop.quitRequested = true;
    }
    loop.posted.notify_all();
}

bool HostLoop::IsQuitRequested()
{
    Loop& loop = LoopState();
    std::lock_guard<std::mutex> lock(loop.mutex);
    return loop.quitRequested;
}

bool HostLoop::TakeQuit()
{
    Loop& loop = LoopState();
    std::lock_guard<std::mutex> lock(loop.mutex);
    const bool requested = loop.quitRequested;
    loop.quitRequested = false;
    return requested;
}

std::size_t HostLoop::PendingCount()
{
    Loop& loop = LoopState();
    std::lock_guard<std::mutex> lock(loop.mutex);
    return loop.queue.size();
}

} // namespace Platform
