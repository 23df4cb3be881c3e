#pragma once
// PKCS#7 padding of 16-byte cipher blocks: 1 to 16 bytes at the end, each
// holding their count; a text that fills its blocks gets a whole block of 16.
#include <cstddef>
#include <string>

namespace Pkcs7Padding {

constexpr size_t BlockSize = 16;

// The text followed by its padding.
std::string Pad(const std::string& text);

// Strips the padding from decrypted blocks; false, leaving the text as it was,
// when the padding is not valid: an empty text, a count of 0, above 16 or above
// the length, or any padding byte that differs from the count. Every padding
// position is inspected whatever the data, to keep the time even.
bool Unpad(std::string& text);

} // namespace Pkcs7Padding
