/*
 * Carries bytes through text at 7 bits a character. A sixteen-byte GUID has 128 bits and takes 19
 * characters: 18 full ones and a last one with 2 data bits and 5 padding bits.
 */
#include "Wire/PackedBytes.h"

#include <cstring>

namespace KorvexBase {

std::string PackBytes(const void* bytes, std::size_t count)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve(PackedLength(count));
    unsigned group = 0;
    int bits = 0;
    for (std::size_t bit = 0; bit < count * 8; ++bit) {
        group = group << 1 | ((in[bit / 8] >> (7 - bit % 8)) & 1u);
        if (++bits == 7) {
            text.push_back(static_cast<char>(0x80 | group));
            group = 0;
            bits = 0;
        }
    }
    // The leftover bits move to the top of their group, where unpacking looks first. The single
    // byte 0xFF gives 0xFF for its first seven bits, then 1 << 6 with bit 7 set, 0xC0.
    if (bits > 0)
        text.push_back(static_cast<char>(0x80 | (group << (7 - bits))));
    return text;
}

int UnpackBytes(const char* text, void* bytes, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(bytes);
    const std::size_t length = std::strlen(text);
    const std::size_t availableBits = length * 7;
    // A byte the text ends inside of takes zero bits from the end, as the NUL
    // that closes the text carries none.
    for (std::size_t byte = 0; byte < count && byte * 8 < availableBits; ++byte) {
        unsigned value = 0;
        for (std::size_t bit = byte * 8; bit < byte * 8 + 8; ++bit) {
            const unsigned character = bit < availableBits ? static_cast<unsigned char>(text[bit / 7]) : 0u;
            value = value << 1 | ((character >> (6 - bit % 7)) & 1u);
        }
        out[byte] = static_cast<unsigned char>(value);
    }
    // For 16 bytes, 19 characters answer 0 and 20 answer 1; the bytes are rebuilt in both cases.
    return length > PackedLength(count) ? 1 : 0;
}

} // namespace KorvexBase
