/*
 * Checks the depth and owner a mutex reports while scoped sections take it and give it back,
 * nested and across threads. Sections act in their constructors and destructors, so the braces in
 * each test set the order of locking. Helper threads are joined before their results are read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "Library/utils.h"
#include "MTUtils/LockedSection.h"
#include "MTUtils/Mutex.h"
#include "MTUtils/UnlockedSection.h"

namespace {

TEST(Mutex, DepthCountsNestedSectionsAndOwnerIsTheLastAcquirer)
{
    MTUtils::Mutex mutex;
    EXPECT_EQ(mutex.Depth(), 0);
    EXPECT_EQ(mutex.Owner(), 0);
    const long long self = CUtils::GetCurrentThreadId();
    {
        MTUtils::LockedSection outer(mutex);
        EXPECT_EQ(mutex.Depth(), 1);
        EXPECT_EQ(mutex.Owner(), self);
        {
            MTUtils::LockedSection inner(mutex);
            EXPECT_EQ(mutex.Depth(), 2);
        }
        EXPECT_EQ(mutex.Depth(), 1);
    }
    EXPECT_EQ(mutex.Depth(), 0);
    EXPECT_EQ(mutex.Owner(), self) << "the owner is not cleared on release";

    long long other = 0;
    // Joining the temporary thread finishes its write to the plain variable before the checks
    // below read it.
    std::thread([&] {
        MTUtils::LockedSection section(mutex);
        other = CUtils::GetCurrentThreadId();
    }).join();
    EXPECT_NE(other, self);
    EXPECT_EQ(mutex.Owner(), other);
}

TEST(Mutex, UnlockedSectionReleasesOneLevelAndTakesItBack)
{
    struct Case {
        int held;
        int depthInside;
        bool otherThreadCanLock;
    };
    const Case cases[] = {
        {1, 0, true},
        {2, 1, false}, // still held inside the section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        MTUtils::Mutex mutex;
        MTUtils::LockedSection first(mutex);
        // Stays empty when held is 1. When filled it is destroyed before the first section, so the
        // levels unwind in reverse order.
        std::optional<MTUtils::LockedSection> second;
        if (c.held == 2)
            second.emplace(mutex);
        {
            MTUtils::UnlockedSection unlocked(mutex);
            EXPECT_EQ(mutex.Depth(), c.depthInside);
            std::atomic<bool> locked{false};
            std::thread other([&] {
                // With held 2 the depth here is still 1, so a lock attempt would block while the
                // test thread waits in join. The thread skips it and locked stays false.
                if (c.otherThreadCanLock) {
                    MTUtils::LockedSection section(mutex);
                    locked = true;
                }
            });
            other.join();
            EXPECT_EQ(locked.load(), c.otherThreadCanLock);
        }
        EXPECT_EQ(mutex.Depth(), c.held);
        EXPECT_EQ(mutex.Owner(), CUtils::GetCurrentThreadId());
    }
}

TEST(MutexDeathTest, DestroyingAHeldMutexEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The section is allocated and never deleted, so its destructor cannot release the mutex
    // before the delete.
    EXPECT_DEATH(
        {
            auto* mutex = new MTUtils::Mutex;
            auto* section = new MTUtils::LockedSection(*mutex);
            (void)section;
            delete mutex;
        },
        "Destroying still held mutex");
}

} // namespace
