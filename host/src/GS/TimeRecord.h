#pragma once
// The host's time value and its split into calendar fields. A time counts
// milliseconds since 1970-01-01 00:00:00 UTC; it splits in UTC or in the local
// time zone of the process (TZ). Times before 1970 or after the year 9999 do not
// split.
#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

using GSTime = Int64;

struct GSTimeRecord {
    Int32 year = 0;
    Int32 month = 0; // 1 to 12
    Int32 day = 0;   // 1 to 31
    Int32 dayOfWeek = 0; // 1 Sunday to 7 Saturday
    Int32 hour = 0;
    Int32 minute = 0;
    Int32 second = 0;
    Int32 millisecond = 0;
};

namespace GS {

enum TimeZoneMode : Int16 { UniversalTime = 0, LocalTime = 1 };

// A time that cannot be split, or a mode that is neither of the above.
constexpr GSErrCode TimeNotSplit = -4411;

} // namespace GS

// Splits the time in the mode's time zone: NoError, or GS::TimeNotSplit with the
// record unchanged.
KXHostLibsExport GSErrCode TIGetTimeRecord(GSTime time, GSTimeRecord* record, Int16 mode);
