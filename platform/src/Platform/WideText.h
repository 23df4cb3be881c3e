#pragma once
// Wide text (one code point per unit) to UTF-8, for what the platform layer
// writes to standard error and to the report log. Used inside libKorvex_Platform.so
// only; invalid code points become U+FFFD.
#include <string>

namespace Platform {

std::string ToUtf8(const std::wstring& text);

} // namespace Platform
