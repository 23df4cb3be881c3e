/*
 * Formats numbers and texts for an XML model without using the locale. Both number functions split
 * the value into sign, integer part and fraction as unsigned integers and leave the layout to
 * AppendNumber, so fixed-point and real input look the same. Texts are escaped byte by byte, with
 * separate rules for attributes and comments.
 */
#include "Thermal/ThermiqXml.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Thermal {

namespace {

// Indexed by the number of decimals; the nine entries match the range 0 to 8 that Places allows.
constexpr uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

int Places(int n)
{
    return std::clamp(n, 0, 8);
}

// The fraction's digits, zero-padded to places and without trailing zeros.
std::string FractionDigits(uint64_t fraction, int places)
{
    // With 4 places, 45 becomes "0045" and 2300 becomes "23". The fraction must be below
    // 10^places, or the padding length would wrap round.
    std::string digits = std::to_string(fraction);
    digits.insert(0, static_cast<size_t>(places) - digits.size(), '0');
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

void AppendNumber(std::string& line, const char* name, bool negative, const std::string& integral,
    uint64_t fraction, int places)
{
    line.append(" ").append(name).append("=\"");
    if (negative)
        line += '-';
    line += integral;
    // A fraction of zero gets no comma, and with 0 places it is the only possible one, so
    // FractionDigits is not called then.
    if (fraction != 0)
        line.append(",").append(FractionDigits(fraction, places));
    line += '"';
}

// XML 1.0 does not allow these characters, not even as references. The unsigned type matters: as
// signed values, the bytes of UTF-8 sequences would be negative and be dropped.
bool IsDroppedControl(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

} // namespace

void AppendFixedPointAttribute(std::string& line, const char* name, int64_t v, int n)
{
    const int places = Places(n);
    // The magnitude as unsigned, so that the smallest 64-bit value has one too.
    const uint64_t magnitude = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    const uint64_t unit = kPowersOfTen[places];
    // With n = 4, -5 splits into 0 and 5 and gives -0,0005. The sign is passed separately, because
    // the integer part 0 cannot carry it.
    AppendNumber(line, name, v < 0, std::to_string(magnitude / unit), magnitude % unit, places);
}

void AppendDecimalAttribute(std::string& line, const char* name, double x, int n)
{
    const int places = Places(n);
    const uint64_t unit = kPowersOfTen[places];
    const double scaled = std::fabs(x) * static_cast<double>(unit);
    // The limit lies just below 2^53, so the rounded value is an exact integer that fits 64 bits.
    // For 2.718 with n = 2, 271.8 rounds to 272, which splits into 2 and 72.
    if (scaled < 9e15) {
        const uint64_t rounded = static_cast<uint64_t>(std::floor(scaled + 0.5));
        AppendNumber(line, name, x < 0 && rounded != 0, std::to_string(rounded / unit), rounded % unit, places);
        return;
    }
    // Beyond 2^53 a double has no fraction left to print.
    char digits[400];
    // The largest double has 309 digits before the point, so the buffer is long enough.
    const auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(x), std::chars_format::fixed, 0);
    AppendNumber(line, name, x < 0, std::string(digits, result.ptr), 0, places);
}

std::string EscapeAttribute(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        // An XML parser turns a literal tab or line break in an attribute into a blank; a
        // reference keeps it.
        case '\t': escaped += "&#9;"; break;
        case '\n': escaped += "&#10;"; break;
        case '\r': escaped += "&#13;"; break;
        default:
            if (!IsDroppedControl(static_cast<unsigned char>(c)))
                escaped += c;
        }
    }
    return escaped;
}

void AppendTextAttribute(std::string& line, const char* name, std::string_view text)
{
    line.append(" ").append(name).append("=\"").append(EscapeAttribute(text)).append("\"");
}

std::string EscapeComment(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (IsDroppedControl(static_cast<unsigned char>(c)))
            continue;
        // The test looks at the output, not the input, so hyphens that become adjacent when a
        // control character is dropped are parted too. "---" becomes "- - -".
        if (c == '-' && !escaped.empty() && escaped.back() == '-')
            escaped += ' ';
        escaped += c;
    }
    return escaped;
}

} // namespace Thermal
