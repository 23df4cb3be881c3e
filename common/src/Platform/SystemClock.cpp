/*
 * Converts CLOCK_REALTIME readings with integer arithmetic, dropping fractions of a unit, and
 * sleeps through nanosleep.
 */
#include "Platform/SystemClock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace Platform {

namespace {

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

} // namespace

long long SystemTimeMicrosSince1601()
{
    const timespec now = Now();
    return (static_cast<long long>(now.tv_sec) + kSecondsFrom1601To1970) * 1000000LL + now.tv_nsec / 1000;
}

long long SystemTimeMillisSince1970()
{
    const timespec now = Now();
    return static_cast<long long>(now.tv_sec) * 1000LL + now.tv_nsec / 1000000;
}

void SleepMilliseconds(int milliseconds)
{
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns, as nanosleep refuses a nanosecond part of a full
    // second.
    timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left, so the next pass sleeps only that.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

} // namespace Platform
