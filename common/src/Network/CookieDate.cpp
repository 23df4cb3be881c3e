#include "Network/CookieDate.h"

#include <chrono>
#include <cstddef>

#include "Platform/SystemClock.h"
#include "Text/AsciiCase.h"

namespace CookieDate {

namespace {

const char* const MonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr int EarliestYear = 1601;
constexpr long long MicrosPerSecond = 1000000;

bool IsDelimiter(unsigned char c)
{
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60)
        || (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number of minDigits to maxDigits digits at `at`, which must not be followed
// by a further digit; `at` moves past it. Nothing when the digits do not fit.
std::optional<int> ReadNumber(std::string_view token, size_t& at, size_t minDigits, size_t maxDigits)
{
    int value = 0;
    size_t count = 0;
    while (at < token.size() && IsDigit(token[at]) && count < maxDigits) {
        value = value * 10 + (token[at++] - '0');
        ++count;
    }
    if (count < minDigits || (at < token.size() && IsDigit(token[at])))
        return std::nullopt;
    return value;
}

// A token that is only the number (or the number and then a non-digit and anything).
std::optional<int> LeadingNumber(std::string_view token, size_t minDigits, size_t maxDigits)
{
    size_t at = 0;
    return ReadNumber(token, at, minDigits, maxDigits);
}

struct Time {
    int hour;
    int minute;
    int second;
};

// "h:m:s" with one or two digits to each field, then anything after a non-digit.
std::optional<Time> TimeToken(std::string_view token)
{
    int fields[3] = {};
    size_t at = 0;
    for (int index = 0; index < 3; ++index) {
        if (index > 0 && (at >= token.size() || token[at++] != ':'))
            return std::nullopt;
        const std::optional<int> field = ReadNumber(token, at, 1, 2);
        if (!field)
            return std::nullopt;
        fields[index] = *field;
    }
    return Time{fields[0], fields[1], fields[2]};
}

// 1 to 12 for a token that begins with a month's first three letters, any case.
std::optional<int> MonthToken(std::string_view token)
{
    if (token.size() < 3)
        return std::nullopt;
    for (int month = 0; month < 12; ++month) {
        const char* name = MonthNames[month];
        if (AsciiLower(token[0]) == name[0] && AsciiLower(token[1]) == name[1] && AsciiLower(token[2]) == name[2])
            return month + 1;
    }
    return std::nullopt;
}

// The fields as the tokens give them, each taken from the first token that fits.
struct Fields {
    std::optional<Time> time;
    std::optional<int> day;
    std::optional<int> month;
    std::optional<int> year;

    void Take(std::string_view token)
    {
        if (!time && (time = TimeToken(token)))
            return;
        if (!day && (day = LeadingNumber(token, 1, 2)))
            return;
        if (!month && (month = MonthToken(token)))
            return;
        if (!year)
            year = LeadingNumber(token, 2, 4);
    }
};

// The two-digit years of older servers: 70 to 99 are 1970 to 1999, 0 to 69 are
// 2000 to 2069.
int FullYear(int year)
{
    if (year >= 70 && year <= 99)
        return year + 1900;
    if (year >= 0 && year <= 69)
        return year + 2000;
    return year;
}

} // namespace

std::optional<long long> ParseMicrosSince1601(std::string_view text)
{
    Fields fields;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsDelimiter(static_cast<unsigned char>(text[at])))
            ++at;
        const size_t start = at;
        while (at < text.size() && !IsDelimiter(static_cast<unsigned char>(text[at])))
            ++at;
        if (at > start)
            fields.Take(text.substr(start, at - start));
    }
    if (!fields.time || !fields.day || !fields.month || !fields.year)
        return std::nullopt;
    const Time& time = *fields.time;
    const int year = FullYear(*fields.year);
    if (year < EarliestYear || time.hour > 23 || time.minute > 59 || time.second > 59)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(*fields.month)),
        std::chrono::day(static_cast<unsigned>(*fields.day))};
    if (!date.ok())
        return std::nullopt;
    const long long days = std::chrono::sys_days(date).time_since_epoch().count();
    const long long seconds = days * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
    return (seconds + Platform::kSecondsFrom1601To1970) * MicrosPerSecond;
}

} // namespace CookieDate
