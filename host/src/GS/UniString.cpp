/*
 * Converts text between UTF-8, wide strings, code-page bytes and the UTF-16 units a UniString
 * holds, and compares such texts. The UTF-8 and wide conversions replace invalid input with U+FFFD
 * on the way in; on the way out NextCodePoint does the same for lone surrogates among the units.
 * Code-page text goes through DecodeCodePage and EncodeCodePage instead.
 */
#include "GS/UniString.h"

#include <iterator>

#include <utf8.h>

#include "GS/CodePageText.h"

namespace GS {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t codePoint)
{
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

void AppendCodePoint(std::u16string& units, char32_t codePoint)
{
    if (codePoint > 0x10FFFF || IsSurrogate(codePoint))
        codePoint = kReplacement;
    if (codePoint < 0x10000) {
        units.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // Code points above U+FFFF need a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
    // (0x3D) give 0xD83D and whose low ten bits (0x200) give 0xDE00.
    codePoint -= 0x10000;
    units.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// The code point that starts at units[i]; advances i past it. A lone surrogate
// reads as U+FFFD.
char32_t NextCodePoint(const std::u16string& units, std::size_t& i)
{
    // After this line `i` stands on the following unit. That unit is consumed only when it
    // completes a pair; otherwise it is left to be read by itself in the next call.
    const char32_t first = units[i++];
    if (first >= 0xD800 && first <= 0xDBFF && i < units.size() && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
        return 0x10000 + ((first - 0xD800) << 10) + (units[i++] - 0xDC00);
    return IsSurrogate(first) ? kReplacement : first;
}

// Folds the ASCII letters only, so accented or Cyrillic capitals still differ from their small
// letters.
char32_t Folded(char32_t codePoint)
{
    return codePoint >= U'A' && codePoint <= U'Z' ? codePoint - U'A' + U'a' : codePoint;
}

} // namespace

UniString::UniString(const char* text, CharCode code)
{
    // A null text reads as empty; any other must end with a NUL, where reading stops.
    const std::string_view bytes = text == nullptr ? std::string_view() : std::string_view(text);
    *this = code == CharCode::UTF8 ? FromUtf8(bytes) : FromCodePage(bytes, DefaultCodePage());
}

UniString::UniString(std::u16string units) : m_units(std::move(units)) {}

UniString UniString::FromUtf8(std::string_view text)
{
    std::string valid;
    // The repair has to come first, as utf8to16 throws on invalid UTF-8.
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid), kReplacement);
    std::u16string units;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(units));
    return UniString(std::move(units));
}

UniString UniString::FromWide(std::wstring_view text)
{
    std::u16string units;
    units.reserve(text.size());
    // Each wchar_t is taken as a whole code point, so a surrogate pair in the input is not joined
    // but becomes two U+FFFD.
    for (const wchar_t unit : text)
        AppendCodePoint(units, static_cast<char32_t>(unit));
    return UniString(std::move(units));
}

UniString UniString::FromCodePage(std::string_view bytes, const std::string& codePage)
{
    return UniString(DecodeCodePage(bytes, codePage));
}

std::string UniString::ToUtf8() const
{
    std::string text;
    // The loop has no step of its own because NextCodePoint advances `i`. It also keeps surrogates
    // away from utf8::append, which would throw on them.
    for (std::size_t i = 0; i < m_units.size();)
        utf8::append(NextCodePoint(m_units, i), std::back_inserter(text));
    return text;
}

std::wstring UniString::ToWide() const
{
    std::wstring text;
    for (std::size_t i = 0; i < m_units.size();)
        text.push_back(static_cast<wchar_t>(NextCodePoint(m_units, i)));
    return text;
}

std::string UniString::ToCodePage(const std::string& codePage) const
{
    return EncodeCodePage(m_units, codePage);
}

std::string UniString::ToCStr(CharCode code) const
{
    return code == CharCode::UTF8 ? ToUtf8() : ToCodePage(DefaultCodePage());
}

UniString& UniString::Append(const UniString& other)
{
    m_units += other.m_units;
    return *this;
}

bool UniString::IsEqualIgnoringCase(const UniString& other) const
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < m_units.size() && j < other.m_units.size())
        if (Folded(NextCodePoint(m_units, i)) != Folded(NextCodePoint(other.m_units, j)))
            return false;
    // Equal only if both texts ended together: "ab" against "abc" leaves the loop with `j` at 2 of
    // 3 and answers false.
    return i == m_units.size() && j == other.m_units.size();
}

Int32 CHCompareTexts(const char* left, const char* right, Int32 caseMode, CharCode code)
{
    const UniString a(left, code);
    const UniString b(right, code);
    // Mode 2 affects equality alone. Texts that differ by more than ASCII case are ordered by the
    // plain comparison below, as in every other mode.
    if (caseMode == 2 && a.IsEqualIgnoringCase(b))
        return 0;
    const auto order = a <=> b;
    return order == 0 ? 0 : (order < 0 ? -1 : 1);
}

} // namespace GS
