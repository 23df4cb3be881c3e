#pragma once
// The ANSI code page that the environment variable KORVEX_ANSI_CODEPAGE names.
// The host and every copy of the common library read it, so the check of its value,
// and the one line that says a value was ignored, are kept once per process here.
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// The variable's value, empty when it is unset or empty.
KXPlatformExport std::string AnsiCodePageVariable();

// Whether iconv knows `iconvName`, the code page that the caller made of the
// variable's value. When it does not, the first call of the process writes one line
// on standard error that names the value and says that `fallback` is used instead.
KXPlatformExport bool AnsiCodePageVariableUsable(const std::string& iconvName, const std::string& fallback);

} // namespace Platform
