/*
 * Offers formatting in two parallel families, one returning narrow and one returning wide text,
 * plus comparisons and tests that keep no state between calls. Each formatting overload passes its
 * message and arguments to a TFormatPackage and returns the finished string by value. The
 * comparisons fold only the letters A to Z, so their result does not depend on the process locale.
 */
#pragma once
// Free text functions: message formatting with numbered placeholders,
// case-insensitive comparison and character-class tests.
#include <string>

#include "Library/DLLExport.h"
#include "Text/TFormatPackage.h"

namespace StringUtils {

// Formats a message with 0 to 8 arguments ("{0}" to "{7}") into UTF-8 text.
DLLExport std::string FormatString(const TMessage& message);
// Arguments come in by reference; a temporary made for the call lives until the caller's full
// expression ends, and so outlasts the formatting.
DLLExport std::string FormatString(const TMessage& message, const TFormatArg& a0);
DLLExport std::string FormatString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1);
DLLExport std::string FormatString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2);
DLLExport std::string FormatString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3);
DLLExport std::string FormatString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3, const TFormatArg& a4);
DLLExport std::string FormatString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5);
DLLExport std::string FormatString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5, const TFormatArg& a6);
// The longest form: a call with nine arguments matches no overload and does not compile.
DLLExport std::string FormatString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5, const TFormatArg& a6, const TFormatArg& a7);

// The same into wide text.
DLLExport std::wstring FormatWString(const TMessage& message);
DLLExport std::wstring FormatWString(const TMessage& message, const TFormatArg& a0);
DLLExport std::wstring FormatWString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1);
DLLExport std::wstring FormatWString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2);
DLLExport std::wstring FormatWString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3);
DLLExport std::wstring FormatWString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3, const TFormatArg& a4);
DLLExport std::wstring FormatWString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5);
DLLExport std::wstring FormatWString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5, const TFormatArg& a6);
DLLExport std::wstring FormatWString(const TMessage& message, const TFormatArg& a0, const TFormatArg& a1, const TFormatArg& a2,
    const TFormatArg& a3, const TFormatArg& a4, const TFormatArg& a5, const TFormatArg& a6, const TFormatArg& a7);

// ASCII-only case-insensitive comparison: first differing folded unit difference,
// else 0, -1 (first shorter) or 1 (second shorter).
DLLExport int CompareI(const std::string& a, const std::string& b);
// Only the sign and zero carry meaning: "abc" against "ABD" gives -1, just as "ab" against "abc"
// does. Units are subtracted here as unsigned 16-bit values, whereas the narrow overload uses
// signed bytes, so there the byte 0xC3 counts as -61 and sorts before every ASCII character.
DLLExport int CompareI(const std::wstring& a, const std::wstring& b);

// True when no unit is above 126, so 127 already fails while control characters pass. An empty
// text gives true.
DLLExport bool IsAscii(const std::wstring& text);
// Accepts tab, space and 33 to 126 except the double quote and the backslash, which are the
// characters that need escaping inside an HTTP quoted string.
DLLExport bool IsHTTPQuoted(wchar_t character);
// Tests the content, not for surrounding quotes: a text that includes its own quotes fails. An
// empty text passes, and any text that passes also satisfies IsAscii.
DLLExport bool IsHTTPQuoted(const std::wstring& text);

} // namespace StringUtils
