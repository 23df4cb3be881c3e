// Expires dates as servers send them: the three HTTP date forms, two-digit years,
// odd spacing and case, and dates that must not be read, under a process locale
// whose month names are not English.
#include <gtest/gtest.h>

#include <time.h>

#include <optional>
#include <string>

#include "Network/CookieDate.h"
#include "Platform/SystemClock.h"
#include "support/ScopedDecimalCommaLocale.h"

namespace {

// The UTC date as microseconds since 1601, by the C library's own calendar.
long long Utc(int year, int month, int day, int hour, int minute, int second)
{
    tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return (static_cast<long long>(timegm(&fields)) + Platform::kSecondsFrom1601To1970) * 1000000;
}

TEST(CookieDate, ReadsTheFormsServersSend)
{
    korvex::test::ScopedDecimalCommaLocale germanLocale;
    const long long in2037 = Utc(2037, 10, 21, 7, 28, 0);
    const long long in1994 = Utc(1994, 11, 6, 8, 49, 37);
    const struct {
        const char* text;
        std::optional<long long> expected;
    } cases[] = {
        {"Wed, 21 Oct 2037 07:28:00 GMT", in2037},          // RFC 1123
        {"Wednesday, 21-Oct-37 07:28:00 GMT", in2037},      // RFC 850, two-digit year
        {"Wed Oct 21 07:28:00 2037", in2037},               // asctime
        {"Sun, 06 Nov 1994 08:49:37 GMT", in1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", in1994},
        {"Sun Nov  6 08:49:37 1994", in1994},               // asctime pads the day with a blank
        {"  sun,06   NOV 1994 8:49:37 gmt  ", in1994},      // spacing, case, one-digit hour
        {"Wed, 21 October 2037 07:28:00 UTC", in2037},      // full month name
        {"21 Oct 2037 07:28:00", in2037},                   // no weekday, no zone
        {"Wed, 21 Oct 2037 07:28:00 GMT+0200", in2037},     // a zone is not applied
        {"Thu, 01-Jan-70 00:00:01 GMT", Utc(1970, 1, 1, 0, 0, 1)},
        {"Tue, 01-Jan-69 00:00:00 GMT", Utc(2069, 1, 1, 0, 0, 0)},
        {"Tue, 29 Feb 2028 12:00:00 GMT", Utc(2028, 2, 29, 12, 0, 0)},
        {"Mon, 01 Jan 1601 00:00:00 GMT", 0LL},
        {"Fri, 31 Dec 9999 23:59:59 GMT", CookieDate::kLatestMicrosSince1601 - 999999},
        {"Wed, 21 Okt 2037 07:28:00 GMT", std::nullopt},     // the German month name
        {"Thu, 29 Feb 2029 12:00:00 GMT", std::nullopt},     // no such day
        {"Wed, 31 Apr 2037 07:28:00 GMT", std::nullopt},
        {"Wed, 00 Oct 2037 07:28:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2037 GMT", std::nullopt},              // no time
        {"Wed, 21 Oct 2037 24:00:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2037 07:60:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2037 07:28:60 GMT", std::nullopt},
        {"Wed, 21 Oct 1600 07:28:00 GMT", std::nullopt},     // before the earliest date
        {"Wed, 21 Oct 7 07:28:00 GMT", std::nullopt},        // a one-digit year
        {"Wed, 021 Oct 2037 07:28:00 GMT", std::nullopt},
        {"2037-10-21T07:28:00Z", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CookieDate::ParseMicrosSince1601(c.text), c.expected) << c.text;
}

TEST(CookieDate, FieldsMayCarryTrailingText)
{
    // A number ends at the first non-digit, and the rest of its token is ignored:
    // bytes above 127 and control characters are no delimiters, so they stay in
    // the token.
    const long long in2037 = Utc(2037, 10, 21, 7, 28, 0);
    EXPECT_EQ(CookieDate::ParseMicrosSince1601("Wed, 21st Oct 2037\xC3\xA9 07:28:00 GMT"), in2037);
    EXPECT_EQ(CookieDate::ParseMicrosSince1601(std::string("Wed, 21 Oct 2037 07:28:00\0GMT", 29)), in2037);
    EXPECT_EQ(CookieDate::ParseMicrosSince1601("Wed, 21 Oct 2037 07:28:001 GMT"), std::nullopt);
}

} // namespace
