#pragma once
// Legacy code pages (the ANSI code page and named or numbered ones such as
// Windows-1250, 1252 or 852) through iconv.
//
// The conversions behave like the Windows ones without flags: a byte that a
// single-byte code page does not define becomes the character U+00xx of the same
// value (and back), an invalid sequence of a multi-byte code page becomes U+FFFD,
// and a character that the code page cannot express becomes the default
// character '?'.
#include <optional>
#include <string>
#include <string_view>

#include "Library/DLLExport.h"

namespace Platform {

// The ANSI code page: the value set here, else the environment variable
// KORVEX_ANSI_CODEPAGE, else "WINDOWS-1250". A value made only of digits is a
// Windows code-page number (see CodePageName). An empty name clears the setting.
DLLExport void SetAnsiCodePage(const std::string& name);
DLLExport std::string AnsiCodePage();

// The iconv name of a Windows code-page number: 0 is the ANSI code page, 1250 is
// "WINDOWS-1250", 65001 is "UTF-8", 852 is "CP852" and so on. Negative numbers
// give an empty name, which no conversion knows.
DLLExport std::string CodePageName(int codePage);

// Converts every byte (embedded NUL bytes included) from the code page to wide
// text, which never holds surrogates or values beyond U+10FFFF. Empty when the
// code page is unknown.
DLLExport std::optional<std::wstring> CodePageToWide(std::string_view bytes, const std::string& codePage);

// Converts every unit of the wide text to the code page; a surrogate unit or a
// value beyond U+10FFFF is a character that no code page expresses. Empty when
// the code page is unknown.
DLLExport std::optional<std::string> WideToCodePage(std::wstring_view text, const std::string& codePage);

} // namespace Platform
