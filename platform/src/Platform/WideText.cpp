/*
 * Turns wide text into UTF-8 one unit at a time, replacing whatever is no valid code point.
 */
#include "Platform/WideText.h"

#include <iterator>

#include <utf8.h>

namespace Platform {

std::string ToUtf8(const std::wstring& text)
{
    std::string result;
    result.reserve(text.size());
    for (const wchar_t unit : text) {
        char32_t codePoint = static_cast<char32_t>(unit);
        // Checked first because utf8::append throws on such values; where wchar_t is signed, a
        // negative unit wraps to a huge value and is caught too.
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            codePoint = 0xFFFD;
        utf8::append(codePoint, std::back_inserter(result));
    }
    return result;
}

} // namespace Platform
