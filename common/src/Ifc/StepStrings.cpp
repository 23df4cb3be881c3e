#include "Ifc/StepStrings.h"

#include <cstddef>
#include <cstdint>

#include "Text/CLocaleNumbers.h"
#include "Text/TextConversions.h"

namespace StepStrings {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr char32_t LastCodePoint = 0x10FFFF;

bool IsPlain(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E && byte != '\'' && byte != '\\';
}

void AppendGroup(std::string& out, char16_t unit)
{
    out += "\\X2\\";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += HexDigits[(unit >> shift) & 0xF];
    out += "\\X0\\";
}

// The value of `count` hexadecimal digits at `at`; false when any is not one.
bool ReadHex(const std::u16string& text, size_t at, int count, char32_t& value)
{
    if (at + static_cast<size_t>(count) > text.size())
        return false;
    value = 0;
    for (int index = 0; index < count; ++index) {
        const int digit = DigitValue(text[at + static_cast<size_t>(index)]);
        if (digit >= 16)
            return false;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

bool IsGroupEnd(const std::u16string& text, size_t at)
{
    return text.compare(at, 4, u"\\X0\\") == 0;
}

void AppendCodePoint(std::u16string& out, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
        return;
    }
    codePoint -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
}

// A "\X2\" or "\X4\" group whose codes start at `at`, `digits` hexadecimal digits
// each, closed by "\X0\": its characters go to `out` and the index after the group
// is returned; 0 when the group is malformed (nothing is appended then).
size_t ReadGroup(const std::u16string& text, size_t at, int digits, std::u16string& out)
{
    std::u16string decoded;
    char32_t value = 0;
    for (; !IsGroupEnd(text, at); at += static_cast<size_t>(digits)) {
        if (!ReadHex(text, at, digits, value) || value > LastCodePoint)
            return 0;
        AppendCodePoint(decoded, value);
    }
    if (decoded.empty())
        return 0;
    out += decoded;
    return at + 4;
}

// The directive that starts with "\X" at `at`: its characters go to `out` and the
// index after it is returned; 0 when none stands there.
size_t ReadDirective(const std::u16string& text, size_t at, std::u16string& out)
{
    if (at + 4 > text.size())
        return 0;
    const char16_t form = text[at + 2];
    char32_t value = 0;
    if (form == u'\\') {
        if (!ReadHex(text, at + 3, 2, value))
            return 0;
        out += static_cast<char16_t>(value);
        return at + 5;
    }
    if (text[at + 3] != u'\\')
        return 0;
    if (form == u'2')
        return ReadGroup(text, at + 4, 4, out);
    if (form == u'4')
        return ReadGroup(text, at + 4, 8, out);
    return 0;
}

} // namespace

std::string Encode(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : CTextConversions::ToUtf16(text)) {
        if (unit == u'\'')
            out += "''";
        else if (unit == u'\\')
            out += "\\\\";
        else if (unit >= 0x20 && unit <= 0x7E)
            out += static_cast<char>(unit);
        else
            AppendGroup(out, unit);
    }
    return out;
}

std::string EncodeNarrow(const std::string& text)
{
    for (const char byte : text)
        if (!IsPlain(static_cast<unsigned char>(byte)))
            return Encode(CTextConversions::StringUTF8ToWstring(text));
    return text;
}

std::wstring Decode(const std::string& stored)
{
    const std::u16string text = CTextConversions::ToUtf16(CTextConversions::StringUTF8ToWstring(stored));
    std::u16string out;
    out.reserve(text.size());
    for (size_t index = 0; index < text.size();) {
        const char16_t unit = text[index];
        const char16_t next = index + 1 < text.size() ? text[index + 1] : u'\0';
        if (unit == u'\\' && next == u'X') {
            if (const size_t after = ReadDirective(text, index, out); after != 0) {
                index = after;
                continue;
            }
        }
        if ((unit == u'\\' || unit == u'\'') && next == unit)
            ++index;
        out += unit;
        ++index;
    }
    return CTextConversions::FromUtf16(out);
}

} // namespace StepStrings
