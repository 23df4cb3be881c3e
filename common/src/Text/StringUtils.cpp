#include "Text/StringUtils.h"

#include "Library/utils.h"
#include "Text/AsciiCase.h"

namespace StringUtils {

namespace {

// Compares unit by unit after ASCII lowering; `Value` is the type in which the
// first differing pair is subtracted.
template <typename Value, typename String>
int CompareFolded(const String& a, const String& b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const auto foldedA = AsciiLower(a[i]);
        const auto foldedB = AsciiLower(b[i]);
        if (foldedA != foldedB)
            return static_cast<int>(static_cast<Value>(foldedA)) - static_cast<int>(static_cast<Value>(foldedB));
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

int CompareI(const std::string& a, const std::string& b)
{
    return CompareFolded<signed char>(a, b);
}

int CompareI(const std::wstring& a, const std::wstring& b)
{
    // Ordered by UTF-16 units, so characters outside the basic plane sort by their
    // surrogates and lengths count in UTF-16 units.
    return CompareFolded<char16_t>(CUtils::ToUtf16(a), CUtils::ToUtf16(b));
}

bool IsAscii(const std::wstring& text)
{
    for (wchar_t unit : text)
        if (static_cast<unsigned long>(unit) > 126)
            return false;
    return true;
}

bool IsHTTPQuoted(wchar_t character)
{
    if (character == L'\t' || character == L' ')
        return true;
    return character >= 33 && character <= 126 && character != L'"' && character != L'\\';
}

bool IsHTTPQuoted(const std::wstring& text)
{
    for (wchar_t unit : text)
        if (!IsHTTPQuoted(unit))
            return false;
    return true;
}

} // namespace StringUtils
