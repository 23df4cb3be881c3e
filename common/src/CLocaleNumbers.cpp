/*
 * Reads leading numbers through the C library's locale-taking functions, so that a decimal comma
 * in the process locale cannot change the result.
 */
#include "CLocaleNumbers.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <climits>

namespace {

locale_t CLocale()
{
    // Made once and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale;
}

} // namespace

std::optional<int> LeadingIntC(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = strtol_l(begin, &end, 10, CLocale());
    // A long can be wider than an int, so ERANGE alone would let 3000000000 through.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> LeadingDoubleC(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(begin, &end, CLocale());
    if (end == begin || errno == ERANGE)
        return std::nullopt;
    return value;
}
