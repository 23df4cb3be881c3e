#pragma once
// Copies of texts into the host's fixed byte and UTF-16 fields (names, dimension
// texts, reference ids): always NUL-terminated, cut to fit on a character
// boundary, never past the field.
#include <cstddef>
#include <string>

namespace GS {
class UniString;
}

// The text in the host's default code page, cut to capacity - 1 bytes.
void CopyToField(const GS::UniString& text, char* field, std::size_t capacity);
// Bytes already in a code page whose characters may take several bytes (UTF-8):
// the longest whole-character prefix that fits.
void CopyUtf8ToField(const std::string& text, char* field, std::size_t capacity);
// The text's UTF-16 units, cut to capacity - 1 units, never inside a surrogate pair.
void CopyToField(const GS::UniString& text, char16_t* field, std::size_t capacity);

template <std::size_t Capacity>
void CopyToField(const GS::UniString& text, char16_t (&field)[Capacity])
{
    CopyToField(text, field, Capacity);
}
