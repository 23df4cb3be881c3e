#pragma once
// Numbers read from text as the C library's strtod and strtoll (wcstoll) read them
// in the C locale, whatever the process locale is: leading white space, a sign,
// the number, the rest of the text ignored. The scans work on a bounded range of
// characters that needs no terminating NUL. FixedC prints as "%Lf" does in the C
// locale. Internal to the library.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Library/DLLExport.h"

// White space as the C locale's isspace sees it.
template <typename Unit>
constexpr bool IsCSpace(Unit c)
{
    return c == Unit(' ') || c == Unit('\t') || c == Unit('\n') || c == Unit('\v') || c == Unit('\f')
        || c == Unit('\r');
}

// Value of a digit in bases up to 36 (letters of either case from 10 on), 36 for
// anything else.
template <typename Unit>
constexpr int DigitValue(Unit c)
{
    if (c >= Unit('0') && c <= Unit('9'))
        return static_cast<int>(c - Unit('0'));
    if (c >= Unit('a') && c <= Unit('z'))
        return static_cast<int>(c - Unit('a')) + 10;
    if (c >= Unit('A') && c <= Unit('Z'))
        return static_cast<int>(c - Unit('A')) + 10;
    return 36;
}

struct CDoubleScan {
    size_t consumed = 0; // characters read, white space and sign included; 0 when no number stands first
    // strtod's value: ±HUGE_VAL on overflow, the tiny or zero value on underflow;
    // 0 when no number stands first.
    double value = 0.0;
    // strtod's ERANGE: an overflow, an underflow to zero, or a result below the
    // smallest normal magnitude that is not exact.
    bool outOfRange = false;
};

// Reads the number that starts the text as strtod does: decimal digits with an
// optional point and exponent, hexadecimal digits after "0x" with an optional
// binary exponent ("0x" without them is the number 0), "inf", "infinity" and
// "nan" (optionally with characters in parentheses), case-insensitively.
DLLExport CDoubleScan ScanCDouble(std::string_view text);

struct CIntegerScan {
    size_t consumed = 0;     // characters read; 0 when no number stands first or the base is refused
    long long value = 0;     // the nearest limit when out of range; 0 when nothing was read
    bool outOfRange = false; // strtoll's ERANGE
};

// Reads the integer that starts the text as strtoll (wcstoll) does with `base`, 0
// or 2 to 36: "0x" before base-16 digits for bases 16 and 0, where a leading 0
// otherwise means octal. Any other base reads nothing.
DLLExport CIntegerScan ScanCInteger(std::string_view text, int base);
DLLExport CIntegerScan ScanCInteger(std::wstring_view text, int base);

// The leading number of a text up to its first NUL, as strtol and strtod read it;
// empty when no number stands first or it is out of range.
std::optional<int> LeadingIntC(const std::string& text);
std::optional<double> LeadingDoubleC(const std::string& text);

// The value as the C library's "%.*Lf" prints it in the C locale: fixed notation,
// `decimals` digits after the point, "-" when negative, "nan" and "inf" spelled so.
std::string FixedC(double value, int decimals = 6);
