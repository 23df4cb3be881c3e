#pragma once
// Byte values (element GUIDs) inside text entries of add-on commands: the bytes,
// most significant bit first, cut into groups of 7 bits (the last one padded
// with zero bits), each group a character with bit 7 set, so that no character
// is NUL. n bytes take ceil(8 n / 7) characters.
#include <cstddef>
#include <string>

namespace KorvexBase {

// Characters that `count` bytes take.
constexpr std::size_t PackedLength(std::size_t count)
{
    return (count * 8 + 6) / 7;
}

std::string PackBytes(const void* bytes, std::size_t count);

// Rebuilds up to `count` bytes from the NUL-terminated text, ignoring bit 7 of
// each character; bytes the text is too short for are left as they were. 0 when
// no character lies beyond the last one that supplied bits, else 1.
int UnpackBytes(const char* text, void* bytes, std::size_t count);

} // namespace KorvexBase
