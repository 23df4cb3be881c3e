/*
 * A bounded queue feeds a fixed set of threads. Submit pushes a task under m_mutex and wakes a
 * worker through m_taskReady; Work pops it, runs it unlocked and signals m_progress. On
 * m_progress, Submit waits for room, while Wait and the destructor wait for an empty queue with
 * m_running at 0.
 */
#include "MTUtils/WorkerGroup.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "Diagnostics/CrashGuard.h"

namespace MTUtils {

unsigned WorkerGroup::UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound.
    return std::max(1U, std::thread::hardware_concurrency());
}

unsigned WorkerGroup::BusyWorkThreads()
{
    const unsigned usable = UsableProcessors();
    double load = 0;
    if (usable < 2 || getloadavg(&load, 1) != 1)
        return usable;
    const double idle = static_cast<double>(usable) - load;
    // With 8 usable processors, a load of 2.6 leaves 5.4 idle and gives 5 threads; a load of 7.8
    // rounds to 0 and is lifted to 2.
    return idle >= usable ? usable : std::max(2U, static_cast<unsigned>(std::max(0.0, idle) + 0.5));
}

WorkerGroup::WorkerGroup(unsigned threads)
    : m_threads(threads == 0 ? UsableProcessors() : threads)
{
    if (m_threads < 2)
        return;
    m_workers.reserve(m_threads);
    try {
        for (unsigned i = 0; i < m_threads; ++i)
            m_workers.emplace_back([this] { RunCrashGuarded([this] { Work(); }); });
    } catch (...) {
        // Fewer threads than asked for still run every task; none at all: Submit runs them.
        if (m_workers.empty())
            m_threads = 1;
    }
}

WorkerGroup::~WorkerGroup()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Queued tasks still run before m_ending is set. An error that no Wait collected is
        // dropped here, since a destructor must not throw.
        m_progress.wait(lock, [this] { return m_tasks.empty() && m_running == 0; });
        m_ending = true;
    }
    m_taskReady.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

// Keeps the exception being handled when it is the group's first since the last Wait.
void WorkerGroup::KeepError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_error)
        m_error = std::current_exception();
}

void WorkerGroup::RunTask(const std::function<void()>& task)
{
    try {
        task();
    } catch (...) {
        KeepError();
    }
}

void WorkerGroup::Submit(std::function<void()> task)
{
    if (m_workers.empty()) {
        RunTask(task);
        return;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // With 4 workers, the caller blocks while 8 tasks are queued; tasks already running do not
        // count.
        m_progress.wait(lock, [this] { return m_tasks.size() < 2 * m_workers.size(); });
        m_tasks.push_back(std::move(task));
    }
    m_taskReady.notify_one();
}

void WorkerGroup::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_progress.wait(lock, [this] { return m_tasks.empty() && m_running == 0; });
    if (m_error) {
        // Cleared before the rethrow, so that the group can be used again and the next Wait
        // reports just newer errors.
        std::exception_ptr error = m_error;
        m_error = nullptr;
        std::rethrow_exception(error);
    }
}

void WorkerGroup::ForEach(size_t count, const std::function<void(size_t)>& task)
{
    // The loops hold references to next and task, so this frame must outlive them; Wait below sees
    // to that.
    std::atomic<size_t> next {0};
    const auto takeIndexes = [this, &next, &task, count] {
        for (size_t index = next++; index < count; index = next++) {
            // Caught per index: an exception leaving the loop would cost this thread its remaining
            // turns.
            try {
                task(index);
            } catch (...) {
                KeepError();
            }
        }
    };
    // Three indexes on 8 workers need 3 loops; without workers the minimum is 0, raised to one
    // loop that Submit runs inline.
    const size_t loops = std::max<size_t>(1, std::min(count, m_workers.size()));
    for (size_t loop = 0; loop < loops; ++loop)
        Submit(takeIndexes);
    Wait();
}

void WorkerGroup::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_taskReady.wait(lock, [this] { return m_ending || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Counted under the same lock as the pop, or Wait could see an empty queue and m_running
        // at 0 while this task has yet to run.
        ++m_running;
        m_progress.notify_all(); // room in the queue
        lock.unlock();
        RunTask(task);
        task = nullptr; // what the task holds goes before the group hears it ended
        lock.lock();
        --m_running;
        m_progress.notify_all();
    }
}

} // namespace MTUtils
