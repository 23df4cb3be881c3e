#pragma once
// The language of the user interface, as a primary language id (the numbering the
// localisation database's windows_id column uses: cs 5, de 7, en 9, sl 0x24 ...).
// It comes from the locale of messages: LC_ALL, else LC_MESSAGES, else LANG.
#include <string>

#include "Library/DLLExport.h"

namespace Platform {

// The primary language id of the user interface; 0 for a language without an id.
DLLExport int UiPrimaryLanguageId();

// The primary language id of a locale name such as "de_AT.UTF-8" or "sl"; "C",
// "POSIX" and an empty name count as English; 0 for a language without an id.
DLLExport int PrimaryLanguageIdOfLocale(const std::string& locale);

// Makes UiPrimaryLanguageId answer for this locale name instead of the environment
// (tests); an empty name goes back to the environment.
DLLExport void SetUiLocaleOverride(const std::string& locale);

} // namespace Platform
