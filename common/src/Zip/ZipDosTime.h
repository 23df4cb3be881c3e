#pragma once
// DOS dates and times of zip members (date << 16 | time), read and written as the
// local calendar time of this machine, as other zip tools do.
#include <cstdint>
#include <ctime>

namespace ZipDosTime {

// The local calendar time of `time` (seconds since 1970) as a DOS date and time;
// times before 1980 give 1 January 1980, times after 2107 the last DOS day.
uint32_t FromTime(time_t time);
// The current local time as a DOS date and time.
uint32_t Now();
// The DOS date and time read as local calendar time, in seconds since 1970.
time_t ToTime(uint32_t dosDateTime);

} // namespace ZipDosTime
