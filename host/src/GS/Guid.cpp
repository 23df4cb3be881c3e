/*
 * Makes, parses and prints GUIDs. Generate fills the value with random bytes and then sets the
 * version and variant bits, while parsing and printing share one layout of digits and dashes, so
 * printed text parses back to the same value.
 */
#include "GS/Guid.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <sys/random.h>

namespace GS {

namespace {

// Reads exactly `digits` hex digits at text[at].
bool ReadHex(const std::string& text, std::size_t at, int digits, UInt32& value)
{
    // from_chars stops at the first character that is no hex digit, so the end must be checked as
    // well: "12G4" stops after two digits and fails. The caller makes sure that the text reaches
    // `at + digits`.
    const char* first = text.data() + at;
    const char* last = first + digits;
    const std::from_chars_result read = std::from_chars(first, last, value, 16);
    return read.ec == std::errc() && read.ptr == last;
}

} // namespace

Guid Guid::Generate()
{
    API_Guid guid;
    std::size_t filled = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&guid);
    // getrandom may give fewer bytes than asked, or -1 when a signal interrupts it; the loop then
    // asks for what is still unfilled.
    while (filled < sizeof(guid)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(guid) - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
    }
    // The top four bits become 0100 (version 4), then the top two of the next byte become 10 (the
    // variant): 0xABCD turns into 0x4BCD, and 0xFF into 0xBF.
    guid.time_hi_and_version = static_cast<UInt16>((guid.time_hi_and_version & 0x0FFF) | 0x4000);
    guid.clock_and_node[0] = static_cast<UInt8>((guid.clock_and_node[0] & 0x3F) | 0x80);
    return Guid(guid);
}

bool Guid::ConvertFromString(const std::string& input)
{
    std::string text = input;
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    // Parsed into a local value, so that a bad digit near the end cannot leave m_guid half
    // changed.
    API_Guid guid;
    UInt32 value = 0;
    if (!ReadHex(text, 0, 8, guid.time_low))
        return false;
    if (!ReadHex(text, 9, 4, value))
        return false;
    guid.time_mid = static_cast<UInt16>(value);
    if (!ReadHex(text, 14, 4, value))
        return false;
    guid.time_hi_and_version = static_cast<UInt16>(value);
    // Where each two-digit byte starts; the step from 21 to 24 passes the dash at 23.
    static constexpr std::size_t kBytePositions[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePositions[i], 2, value))
            return false;
        guid.clock_and_node[i] = static_cast<UInt8>(value);
    }
    m_guid = guid;
    return true;
}

std::string Guid::ToString() const
{
    const UInt8* b = m_guid.clock_and_node;
    char text[37];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", m_guid.time_low,
        m_guid.time_mid, m_guid.time_hi_and_version, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    return text;
}

} // namespace GS
