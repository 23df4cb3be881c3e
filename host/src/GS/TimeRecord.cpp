/*
 * Splits a millisecond time into calendar fields with the C library's gmtime_r or localtime_r. The
 * record is written only after every check has passed.
 */
#include "GS/TimeRecord.h"

#include <ctime>

namespace {

// The last millisecond of 9999-12-31 UTC.
constexpr GSTime kLastTime = 253402300799999;

} // namespace

GSErrCode TIGetTimeRecord(GSTime time, GSTimeRecord* record, Int16 mode)
{
    if (record == nullptr || time < 0 || time > kLastTime || (mode != GS::UniversalTime && mode != GS::LocalTime))
        return GS::TimeNotSplit;
    const std::time_t seconds = static_cast<std::time_t>(time / 1000);
    std::tm fields{};
    if ((mode == GS::LocalTime ? localtime_r(&seconds, &fields) : gmtime_r(&seconds, &fields)) == nullptr)
        return GS::TimeNotSplit;
    // tm counts years from 1900 and months and weekdays from 0. Time 0 in UTC, a Thursday, has 70,
    // 0 and 4, which become 1970, 1 and 5.
    record->year = fields.tm_year + 1900;
    record->month = fields.tm_mon + 1;
    record->day = fields.tm_mday;
    record->dayOfWeek = fields.tm_wday + 1;
    record->hour = fields.tm_hour;
    record->minute = fields.tm_min;
    record->second = fields.tm_sec;
    record->millisecond = static_cast<Int32>(time % 1000);
    return NoError;
}
