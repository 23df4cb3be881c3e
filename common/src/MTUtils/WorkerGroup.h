#pragma once
// A few threads of its own that run independent tasks (members of an archive,
// say) side by side. Submit queues a task, waiting while as many tasks as twice
// the threads wait already, so that what the queued tasks hold stays bounded;
// Wait returns when every task submitted so far has run, and rethrows the first
// exception a task let out (the others still run). With one thread no thread is
// made: Submit runs the task itself. The destructor waits for the tasks too.
// The group's threads run under the crash guard, as every thread the library
// starts does.
// ForEach runs one task over a range of indexes, each thread taking the next
// index as it finishes one, for many small tasks.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Library/DLLExport.h"

namespace MTUtils {

class DLLExport WorkerGroup {
public:
    // `threads` 0 takes UsableProcessors().
    explicit WorkerGroup(unsigned threads = 0);
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    void Submit(std::function<void()> task);
    void Wait();
    // Runs task(0) to task(count - 1), each once, on the group's threads, every
    // thread taking the next index as it finishes one: no queued task and no
    // wake-up per index, and the indexes are taken in order. Returns when every
    // index (and every task submitted before) has run, rethrowing the first
    // exception an index let out (the other indexes still run).
    void ForEach(size_t count, const std::function<void(size_t)>& task);

    unsigned Threads() const { return m_threads; }
    // The processors this process may run on (its affinity), at least 1.
    static unsigned UsableProcessors();
    // The threads worth making for work that keeps each of them busy: one per
    // usable processor that the machine's load (its one-minute average) leaves
    // idle, at least two where two processors are usable. On a machine that
    // other work keeps busy, more threads only wait for each other's turns.
    static unsigned BusyWorkThreads();

private:
    void Work();
    void RunTask(const std::function<void()>& task);
    void KeepError();

    unsigned m_threads;
    std::mutex m_mutex;
    std::condition_variable m_taskReady;
    std::condition_variable m_progress;
    std::deque<std::function<void()>> m_tasks;
    size_t m_running = 0;
    bool m_ending = false;
    std::exception_ptr m_error;
    std::vector<std::thread> m_workers;
};

} // namespace MTUtils
