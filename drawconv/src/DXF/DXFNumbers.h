#pragma once
// Numbers of DXF value texts, read as the C library's atoi and atof read them in the
// C locale (leading white space, a sign, the number, the rest ignored; 0 when no
// number stands first), except that every result given as a 32-bit integer
// saturates instead of overflowing: NaN gives 0, infinite and out-of-range values
// the nearest limit.
#include <cstdint>
#include <string_view>

// The integer a text starts with, saturated to 32 bits.
int32_t DxfInt(std::string_view text);
inline int32_t DxfInt(const char* text) { return DxfInt(std::string_view(text)); }

// The double a text starts with (strtod's rules, infinities and NaN included).
double DxfDouble(const char* text);

// A double truncated toward zero, saturated to 32 bits; NaN gives 0.
int32_t SaturatingTruncate(double value);

// A hexadecimal handle (as the format writes them) in 64 bits, so that handles of
// more than eight digits stay apart; saturated at the 64-bit limits.
int64_t DxfHandle(const char* text);
