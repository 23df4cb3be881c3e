#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Library/utils.h"
#include "MTUtils/CondVar.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/Mutex.h"

namespace {

// A flag guarded by the mutex, as callers of Wait use it.
struct Signal {
    MTUtils::Mutex mutex;
    MTUtils::CondVar condition;
    bool raised = false;
    int waiting = 0; // waiters that have entered Wait at least once
    int woken = 0;

    // Waits without limit until raised.
    void AwaitRaised()
    {
        MTUtils::LockedSection section(mutex);
        bool counted = false;
        while (!raised) {
            if (!counted) {
                ++waiting;
                counted = true;
            }
            EXPECT_TRUE(condition.Wait(mutex, -1));
            EXPECT_EQ(mutex.Depth(), 1);
        }
        ++woken;
    }

    // Takes the mutex until `count` waiters are inside Wait, which can only happen
    // when Wait lets the mutex go, then raises the flag and wakes them.
    void RaiseWhenWaiting(int count, bool broadcast)
    {
        for (;;) {
            MTUtils::LockedSection section(mutex);
            if (waiting < count)
                continue;
            raised = true;
            if (broadcast)
                condition.Broadcast();
            else
                condition.Notify();
            return;
        }
    }
};

TEST(CondVar, TimeOutReturnsFalseWithDepthAndOwnerAsBefore)
{
    MTUtils::Mutex mutex;
    MTUtils::CondVar condition;
    MTUtils::LockedSection section(mutex);
    EXPECT_FALSE(condition.Wait(mutex, 1));
    EXPECT_FALSE(condition.Wait(mutex, 0));
    EXPECT_EQ(mutex.Depth(), 1);
    EXPECT_EQ(mutex.Owner(), CUtils::GetCurrentThreadId());
}

TEST(CondVar, WaitersAreWokenByNotifyAndBroadcast)
{
    struct Case {
        const char* name;
        int waiters;
        bool broadcast;
    };
    const Case cases[] = {
        {"Notify wakes a waiter", 1, false},
        {"Broadcast wakes every waiter", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Signal signal;
        std::vector<std::thread> threads;
        for (int i = 0; i < c.waiters; ++i)
            threads.emplace_back([&] { signal.AwaitRaised(); });
        signal.RaiseWhenWaiting(c.waiters, c.broadcast);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(signal.woken, c.waiters);
        EXPECT_EQ(signal.mutex.Depth(), 0);
    }
}

} // namespace
