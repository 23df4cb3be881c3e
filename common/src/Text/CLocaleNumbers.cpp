#include "Text/CLocaleNumbers.h"

#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace {

// A result this small may have lost precision, which strtod reports as ERANGE and
// from_chars does not report at all.
bool IsTiny(double magnitude)
{
    return magnitude > 0.0 && magnitude <= DBL_MIN;
}

// strtod's own reading, in the C locale, of the number first..last (without white
// space or sign), which from_chars found out of range or tiny: its value (from_chars
// gives none when out of range) and whether it reports ERANGE.
void ReadWithStrtod(const char* first, const char* last, double& magnitude, bool& outOfRange)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(first, last);
    const int savedErrno = errno;
    errno = 0;
    if (cLocale == static_cast<locale_t>(nullptr))
        magnitude = std::strtod(copy.c_str(), nullptr);
    else
        magnitude = strtod_l(copy.c_str(), nullptr, cLocale);
    outOfRange = errno == ERANGE;
    errno = savedErrno;
}

template <typename Unit>
bool IsSign(Unit c)
{
    return c == Unit('+') || c == Unit('-');
}

// Passes the leading white space of the C locale and one sign; `negative` tells
// whether the sign was a minus.
template <typename Unit>
const Unit* SkipSpaceAndSign(const Unit* p, const Unit* last, bool& negative)
{
    while (p < last && IsCSpace(*p))
        ++p;
    negative = false;
    if (p < last && IsSign(*p))
        negative = *p++ == Unit('-');
    return p;
}

template <typename Unit>
CIntegerScan ScanInteger(std::basic_string_view<Unit> text, int base)
{
    if (base < 0 || base == 1 || base > 36)
        return {};
    const Unit* const first = text.data();
    const Unit* const last = first + text.size();
    bool negative = false;
    const Unit* p = SkipSpaceAndSign(first, last, negative);
    // "0x" counts only before a hexadecimal digit; otherwise the "0" is the number.
    if ((base == 0 || base == 16) && last - p > 2 && p[0] == Unit('0') && (p[1] == Unit('x') || p[1] == Unit('X'))
        && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p < last && *p == Unit('0') ? 8 : 10;
    }
    const Unit* const digits = p;
    const auto unsignedBase = static_cast<unsigned long long>(base);
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (int digit; p < last && (digit = DigitValue(*p)) < base; ++p) {
        const auto value = static_cast<unsigned long long>(digit);
        if (magnitude > (ULLONG_MAX - value) / unsignedBase)
            overflow = true;
        else
            magnitude = magnitude * unsignedBase + value;
    }
    if (p == digits)
        return {};
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    CIntegerScan scan;
    scan.consumed = static_cast<size_t>(p - first);
    scan.outOfRange = overflow || magnitude > limit;
    if (scan.outOfRange)
        scan.value = negative ? LLONG_MIN : LLONG_MAX;
    else
        scan.value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return scan;
}

} // namespace

CDoubleScan ScanCDouble(std::string_view text)
{
    const char* const first = text.data();
    const char* const last = first + text.size();
    bool negative = false;
    const char* p = SkipSpaceAndSign(first, last, negative);
    // from_chars reads a minus sign itself: after the sign above a second one is no number.
    if (p == last || IsSign(*p))
        return {};
    double magnitude = 0.0;
    std::from_chars_result result{p, std::errc::invalid_argument};
    if (last - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (DigitValue(p[2]) < 16 || p[2] == '.'))
        result = std::from_chars(p + 2, last, magnitude, std::chars_format::hex);
    // Without hexadecimal digits after "0x" only the "0" is a number.
    if (result.ec == std::errc::invalid_argument)
        result = std::from_chars(p, last, magnitude, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return {};
    CDoubleScan scan;
    scan.consumed = static_cast<size_t>(result.ptr - first);
    if (result.ec == std::errc::result_out_of_range || IsTiny(magnitude))
        ReadWithStrtod(p, result.ptr, magnitude, scan.outOfRange);
    scan.value = negative ? -magnitude : magnitude;
    return scan;
}

CIntegerScan ScanCInteger(std::string_view text, int base)
{
    return ScanInteger(text, base);
}

CIntegerScan ScanCInteger(std::wstring_view text, int base)
{
    return ScanInteger(text, base);
}

std::optional<int> LeadingIntC(const std::string& text)
{
    const CIntegerScan scan = ScanCInteger(std::string_view(text.c_str()), 10);
    if (scan.consumed == 0 || scan.outOfRange || scan.value < INT_MIN || scan.value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(scan.value);
}

std::optional<double> LeadingDoubleC(const std::string& text)
{
    const CDoubleScan scan = ScanCDouble(std::string_view(text.c_str()));
    if (scan.consumed == 0 || scan.outOfRange)
        return std::nullopt;
    return scan.value;
}

std::string FixedC(double value, int decimals)
{
    // Room for the largest double in fixed notation: 309 digits, sign, point and
    // the decimals (to_chars refuses more than fit).
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ec == std::errc() ? result.ptr : buffer);
}
