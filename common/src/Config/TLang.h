#pragma once
// One language of the localisation database.
#include <cstdint>
#include <string>

struct TLang {
    std::string short_code;   // two letters, e.g. "cs"
    std::string full_code;    // language and region, e.g. "cs-CZ"
    std::wstring display_name; // the language's name in itself
    int32_t windows_id = 0;   // primary language id (cs 5, de 7, en 9, sl 0x24 ...)
    std::string osx_id;       // the language's identifier on macOS
};
