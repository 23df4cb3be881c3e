#pragma once
// Readings of the system (wall) clock in the units the library uses, and sleeping.
#include "Library/DLLExport.h"

namespace Platform {

// Seconds between 1601-01-01 and 1970-01-01 (both UTC), the origin of file times.
inline constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
// File times count 100-nanosecond units.
inline constexpr long long kFileTimeUnitsPerSecond = 10000000LL;

// The system time in microseconds since 1601-01-01 00:00 UTC.
DLLExport long long SystemTimeMicrosSince1601();
// The system time in milliseconds since 1970-01-01 00:00 UTC.
DLLExport long long SystemTimeMillisSince1970();

// Suspends the calling thread for at least this many milliseconds (0 or less
// just yields); resumes after signals until the time has passed.
DLLExport void SleepMilliseconds(int milliseconds);

} // namespace Platform
