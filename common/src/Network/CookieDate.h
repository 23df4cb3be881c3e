#pragma once
// The date of a cookie's Expires attribute, read the way browsers read it (the
// cookie-date algorithm of RFC 6265, section 5.1.1): the text is cut into tokens
// at delimiters, and the first token that looks like a time (h:m:s), a day of the
// month, a month name and a year (two to four digits; 70-99 are 19xx, 0-69 are
// 20xx) gives each field, whatever their order. So "Wed, 21 Oct 2037 07:28:00 GMT",
// "Wednesday, 21-Oct-37 07:28:00 GMT" and "Wed Oct 21 07:28:00 2037" all read the
// same. The time is UTC; the process locale plays no part.
#include <optional>
#include <string_view>

#include "Library/DLLExport.h"

namespace CookieDate {

// Microseconds since 1601-01-01 00:00 UTC (the cookie table's unit), or nothing
// when a field is missing or out of range, or the date does not exist (31 Feb).
DLLExport std::optional<long long> ParseMicrosSince1601(std::string_view text);

// The latest expiry the store writes: the end of the year 9999.
inline constexpr long long kLatestMicrosSince1601 = 265046774399999999LL;

} // namespace CookieDate
