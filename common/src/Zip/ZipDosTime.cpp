/*
 * Packs local calendar time into the 32-bit DOS format and back, limiting years to the 1980 to
 * 2107 that 7 bits can hold.
 */
#include "Zip/ZipDosTime.h"

namespace ZipDosTime {

uint32_t FromTime(time_t time)
{
    struct tm local {};
    // A time that cannot be converted becomes 1 January 1980, 0:00.
    if (localtime_r(&time, &local) == nullptr)
        return (1u << 5 | 1u) << 16;
    int year = local.tm_year + 1900;
    int month = local.tm_mon + 1;
    int day = local.tm_mday;
    int hour = local.tm_hour;
    int minute = local.tm_min;
    int second = local.tm_sec;
    if (year < 1980) {
        year = 1980;
        month = day = 1;
        hour = minute = second = 0;
    } else if (year > 2107) {
        year = 2107;
        month = 12;
        day = 31;
        hour = 23;
        minute = 59;
        second = 58;
    }
    const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
    // Five bits hold the seconds in steps of two: 59 is stored as 29 and read back as 58.
    const uint32_t clock = static_cast<uint32_t>(hour << 11 | minute << 5 | (second >> 1));
    return date << 16 | clock;
}

uint32_t Now()
{
    return FromTime(std::time(nullptr));
}

time_t ToTime(uint32_t dosDateTime)
{
    const uint32_t date = dosDateTime >> 16;
    const uint32_t clock = dosDateTime & 0xFFFF;
    struct tm local {};
    local.tm_year = static_cast<int>(1980 + (date >> 9)) - 1900;
    // Zero month or day fields are left to mktime to normalise: a value of 0 becomes 30 November
    // 1979.
    local.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
    local.tm_mday = static_cast<int>(date & 31);
    local.tm_hour = static_cast<int>(clock >> 11);
    local.tm_min = static_cast<int>((clock >> 5) & 63);
    local.tm_sec = static_cast<int>(2 * (clock & 31));
    // Lets mktime work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    return mktime(&local);
}

} // namespace ZipDosTime
