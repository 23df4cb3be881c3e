#include <gtest/gtest.h>

#include <chrono>

#include "Platform/SystemClock.h"

TEST(SystemClock, BothReadingsShowTheSameInstant)
{
    const long long before = Platform::SystemTimeMillisSince1970();
    const long long micro = Platform::SystemTimeMicrosSince1601();
    const long long after = Platform::SystemTimeMillisSince1970();
    const long long microAsMillis1970 = micro / 1000 - Platform::kSecondsFrom1601To1970 * 1000;
    EXPECT_LE(before, microAsMillis1970);
    EXPECT_LE(microAsMillis1970, after);
}

TEST(SystemClock, SleepWaitsAtLeastTheTimeAndIgnoresNegativeTimes)
{
    const auto start = std::chrono::steady_clock::now();
    Platform::SleepMilliseconds(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    // A negative time must not turn into an endless wait.
    Platform::SleepMilliseconds(-1);
    Platform::SleepMilliseconds(0);
}
