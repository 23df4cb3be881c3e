/*
 * Converts bytes to padded Base64 text and back. Encoding turns three bytes into four characters;
 * decoding reverses this through a table derived from the same alphabet, and stops without an
 * error at the first character outside it.
 */
#include "Crypto/Base64.h"

#include <array>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr signed char Invalid = -1;

const std::array<signed char, 256>& DecodeTable()
{
    // Filled on the first call, once even if threads race for it.
    static const std::array<signed char, 256> table = [] {
        std::array<signed char, 256> values;
        values.fill(Invalid);
        for (int i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(Alphabet[i])] = static_cast<signed char>(i);
        return values;
    }();
    return table;
}

} // namespace

std::string Base64::Encode(const std::string& bytes)
{
    std::string text;
    text.reserve((4 * bytes.size() + 8) / 3);
    size_t i = 0;
    // Adding to i, not subtracting from the size, keeps inputs under two bytes from wrapping
    // around.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8
            | static_cast<unsigned char>(bytes[i + 2]);
        text += Alphabet[(value >> 18) & 63];
        text += Alphabet[(value >> 12) & 63];
        text += Alphabet[(value >> 6) & 63];
        text += Alphabet[value & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: "M" (77) gives 19 and 16, hence "TQ==".
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        text += Alphabet[(value >> 18) & 63];
        text += Alphabet[(value >> 12) & 63];
        text += rest == 2 ? Alphabet[(value >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string Base64::Decode(const std::string& text)
{
    const auto& table = DecodeTable();
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    unsigned accumulator = 0;
    int bits = 0;
    for (unsigned char character : text) {
        const signed char value = table[character];
        // Padding ends the loop here too, as does a line break.
        if (value == Invalid)
            break;
        // Bits already used shift out of the unsigned top harmlessly.
        accumulator = (accumulator << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((accumulator >> bits) & 0xFF);
        }
    }
    // Leftover bits are dropped: "TQ" holds 12, giving one byte and four spare.
    return bytes;
}
