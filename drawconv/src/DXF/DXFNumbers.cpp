/*
 * Turns DXF value texts into numbers through the C-locale scanners, with a short path for plain
 * digits and with results clamped to the 32-bit range where an int32_t is returned.
 */
#include "DXF/DXFNumbers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Text/CLocaleNumbers.h"

namespace {

int32_t Saturate(long long value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

int32_t DxfInt(std::string_view text)
{
    // Group codes are written as blanks and a few digits: read those at once.
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    const size_t first = at;
    int32_t value = 0;
    // Nine digits reach at most 999,999,999 and cannot overflow; a tenth stays unread and sends
    // the text to the full scan.
    while (at < text.size() && at - first < 9 && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + (text[at++] - '0');
    // Taken only if the digits end the text: "  62" gives 62 here, while "-5" or "62 " goes on.
    if (at != first && at == text.size())
        return value;
    return Saturate(ScanCInteger(text, 10).value);
}

double DxfDouble(const char* text)
{
    return ScanCDouble(std::string_view(text)).value;
}

int32_t SaturatingTruncate(double value)
{
    // NaN fails both comparisons below, and casting it would be undefined.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t DxfHandle(const char* text)
{
    return ScanCInteger(std::string_view(text), 16).value;
}
