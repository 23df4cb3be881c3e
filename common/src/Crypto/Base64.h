#pragma once
// Base64 text codec with the RFC 4648 alphabet, without line breaks. Decoding is
// lenient: it stops at the first character outside the alphabet ("=", white
// space, anything else) and keeps what it decoded so far.
#include <string>

#include "Library/DLLExport.h"

class DLLExport Base64 {
public:
    static std::string Encode(const std::string& bytes);
    static std::string Decode(const std::string& text);
};
