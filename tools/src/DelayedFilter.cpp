#include "DelayedFilter.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "Addon.h"
#include "Addon/AddonCommand.h"
#include "MTUtils/Thread.h"

namespace DelayedFilter {

namespace {

struct Pending {
    std::mutex mutex;
    std::condition_variable cancelled;
    bool cancel = false;
    Addon* addon = nullptr;
};

struct Worker {
    Pending pending;
    std::unique_ptr<MTUtils::Thread> thread;
};

Worker& Current()
{
    static Worker worker;
    return worker;
}

// The worker's body: waits out the delay unless cancelled meanwhile, then posts
// the instance assignment to the main thread.
void DelayedFilterCommand(void* argument)
{
    Pending& pending = *static_cast<Pending*>(argument);
    std::unique_lock<std::mutex> lock(pending.mutex);
    if (pending.cancelled.wait_for(lock, kDelay, [&pending]() { return pending.cancel; }))
        return;
    pending.addon->PostAddonCommand(Korvec::ECommandVelmoraInstanceAssignment);
}

// Waits for the worker before (its command is posted or cancelled by then).
void JoinWorker(Worker& worker)
{
    if (worker.thread) {
        worker.thread->Join();
        worker.thread.reset();
    }
}

} // namespace

void Start(Addon& addon)
{
    Worker& worker = Current();
    JoinWorker(worker);
    {
        std::lock_guard<std::mutex> lock(worker.pending.mutex);
        worker.pending.cancel = false;
        worker.pending.addon = &addon;
    }
    worker.thread = std::make_unique<MTUtils::Thread>(&DelayedFilterCommand, &worker.pending, true);
}

void CancelAndJoin()
{
    Worker& worker = Current();
    {
        std::lock_guard<std::mutex> lock(worker.pending.mutex);
        worker.pending.cancel = true;
    }
    worker.pending.cancelled.notify_all();
    JoinWorker(worker);
}

} // namespace DelayedFilter
