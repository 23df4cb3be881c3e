#pragma once
// The texts of host records as UTF-8: fixed UTF-16 fields and byte fields (read
// up to their first NUL or their end; bytes as they are or in the host's default
// code page).
#include <cstring>
#include <string>

#include "GS/UniString.h"

template <std::size_t N>
std::string Utf8Of(const char16_t (&field)[N])
{
    std::size_t length = 0;
    while (length < N && field[length] != u'\0')
        ++length;
    return GS::UniString(std::u16string(field, length)).ToUtf8();
}

template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

template <std::size_t N>
std::string DefaultCodePageText(const char (&field)[N])
{
    return GS::UniString(FieldText(field).c_str(), GS::CharCode::Default).ToUtf8();
}
