// Tasks on a worker group: every one runs, side by side, a failing one is told
// by Wait without stopping the others, and the queue stays bounded; a range of
// indexes runs each index once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "MTUtils/WorkerGroup.h"

namespace {

using MTUtils::WorkerGroup;

TEST(WorkerGroupTest, EveryTaskRunsAndWaitReturnsAfterTheLast)
{
    for (unsigned threads : {1u, 2u, 4u}) {
        WorkerGroup group(threads);
        std::vector<std::atomic<int>> runs(200);
        for (std::atomic<int>& run : runs)
            group.Submit([&run] { ++run; });
        group.Wait();
        for (const std::atomic<int>& run : runs)
            EXPECT_EQ(run.load(), 1) << threads << " threads";
    }
}

TEST(WorkerGroupTest, TasksRunSideBySide)
{
    // Two tasks that each wait for the other to have started: only threads of
    // their own let both finish.
    WorkerGroup group(2);
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool bothSeen[2] = {false, false};
    for (int task = 0; task < 2; ++task) {
        group.Submit([&, task] {
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            changed.notify_all();
            bothSeen[task] = changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == 2; });
        });
    }
    group.Wait();
    EXPECT_TRUE(bothSeen[0]);
    EXPECT_TRUE(bothSeen[1]);
}

TEST(WorkerGroupTest, AFailingTaskIsToldByWaitAndTheOthersStillRun)
{
    for (unsigned threads : {1u, 3u}) {
        WorkerGroup group(threads);
        std::atomic<int> done{0};
        for (int task = 0; task < 50; ++task) {
            group.Submit([&done, task] {
                if (task == 10)
                    throw std::runtime_error("task 10 failed");
                ++done;
            });
        }
        try {
            group.Wait();
            ADD_FAILURE() << "no failure told with " << threads << " threads";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "task 10 failed");
        }
        EXPECT_EQ(done.load(), 49);
        // Told once: the group goes on.
        group.Submit([&done] { ++done; });
        EXPECT_NO_THROW(group.Wait());
        EXPECT_EQ(done.load(), 50);
    }
}

TEST(WorkerGroupTest, SubmitWaitsWhileTheQueueIsFull)
{
    WorkerGroup group(2);
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> submitted{0};
    std::thread submitter([&] {
        for (int task = 0; task < 20; ++task) {
            group.Submit([&] {
                std::unique_lock<std::mutex> lock(mutex);
                opened.wait(lock, [&] { return open; });
            });
            ++submitted;
        }
    });
    // Two running and four queued at most while the tasks are held.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (submitted.load() < 6 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(submitted.load(), 6);
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    opened.notify_all();
    submitter.join();
    group.Wait();
    EXPECT_EQ(submitted.load(), 20);
}

// Every index runs once, whatever the threads (none made with one, fewer indexes
// than threads, none at all); a failing index is told once every index ran.
TEST(WorkerGroupTest, ForEachRunsEveryIndexOnceAndTellsTheFirstFailure)
{
    for (unsigned threads : {1u, 2u, 4u}) {
        for (size_t count : {size_t {0}, size_t {1}, size_t {3}, size_t {500}}) {
            WorkerGroup group(threads);
            std::vector<std::atomic<int>> runs(count);
            group.ForEach(count, [&runs](size_t index) { ++runs[index]; });
            for (const std::atomic<int>& run : runs)
                EXPECT_EQ(run.load(), 1) << threads << " threads, " << count << " indexes";
        }
        WorkerGroup group(threads);
        std::atomic<int> done {0};
        try {
            group.ForEach(100, [&done](size_t index) {
                if (index == 7)
                    throw std::runtime_error("index 7 failed");
                ++done;
            });
            ADD_FAILURE() << "no failure told with " << threads << " threads";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "index 7 failed");
        }
        EXPECT_EQ(done.load(), 99) << threads << " threads";
    }
}

TEST(WorkerGroupTest, ProcessorsFollowTheAffinity)
{
    EXPECT_GE(WorkerGroup::UsableProcessors(), 1u);
    EXPECT_LE(WorkerGroup::UsableProcessors(), std::thread::hardware_concurrency());
    EXPECT_EQ(WorkerGroup(0).Threads(), WorkerGroup::UsableProcessors());
    const unsigned busy = WorkerGroup::BusyWorkThreads();
    EXPECT_LE(busy, WorkerGroup::UsableProcessors());
    EXPECT_GE(busy, std::min(2u, WorkerGroup::UsableProcessors()));
}

} // namespace
