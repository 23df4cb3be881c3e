/*
 * Pads whole in-memory strings to full cipher blocks and strips that padding again.
 */
#include "Crypto/Pkcs7Padding.h"

#include <algorithm>

namespace Pkcs7Padding {

std::string Pad(const std::string& text)
{
    // 13 bytes get three bytes of value 3, and 16 bytes get sixteen of value 16.
    const size_t count = BlockSize - text.size() % BlockSize;
    return text + std::string(count, static_cast<char>(count));
}

bool Unpad(std::string& text)
{
    if (text.empty())
        return false;
    // Read through unsigned char, a last byte of 0x80 gives 128 and not a huge size_t where char
    // is signed.
    const size_t count = static_cast<unsigned char>(text.back());
    unsigned char bad = (count == 0 || count > BlockSize || count > text.size()) ? 1 : 0;
    const size_t checked = std::min(BlockSize, text.size());
    for (size_t i = 1; i <= checked; ++i) {
        const unsigned char inPadding = i <= count ? 1 : 0;
        bad |= inPadding & (static_cast<unsigned char>(text[text.size() - i]) != count ? 1 : 0);
    }
    if (bad)
        return false;
    text.erase(text.size() - count);
    return true;
}

} // namespace Pkcs7Padding
