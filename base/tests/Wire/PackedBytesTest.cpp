// Bytes travel in text entries 7 bits to a character; the reader answers 1 only
// when a character lies beyond the last one that supplied bits.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "Wire/PackedBytes.h"

using namespace KorvexBase;

namespace {

using Guid = std::array<unsigned char, 16>;

Guid SampleGuid()
{
    Guid guid{};
    // The bytes fall by 17 from 0xF1 to 0x03 at index 14; index 15 gives -14, which the cast wraps
    // to 0xF2, so all sixteen differ and a misplaced byte shows.
    for (std::size_t i = 0; i < guid.size(); ++i)
        guid[i] = static_cast<unsigned char>(0xF1 - 17 * i);
    return guid;
}

} // namespace

TEST(PackedBytes, AGuidTakesNineteenCharactersWithBitSevenSet)
{
    const std::string text = PackBytes(SampleGuid().data(), 16);
    // 16 bytes are 128 bits: eighteen characters carry 126 of them and the nineteenth the last
    // two.
    ASSERT_EQ(text.size(), 19u);
    for (char c : text)
        EXPECT_NE(static_cast<unsigned char>(c) & 0x80, 0) << "no character is NUL or plain ASCII";
    EXPECT_EQ(PackedLength(16), 19u);
    // 7 bytes are 56 bits and fill 8 characters exactly; a single byte below already needs a
    // second character for its eighth bit.
    EXPECT_EQ(PackedLength(7), 8u);
    EXPECT_EQ(PackedLength(1), 2u);
}

TEST(PackedBytes, KnownBitsLandWhereTheyShould)
{
    const unsigned char bytes[] = {0xFF, 0x00};
    // 11111110 0000000 00 + padding: 0x80|0x7F, 0x80|0x40, 0x80|0x00
    EXPECT_EQ(PackBytes(bytes, 2), std::string("\xFF\xC0\x80"));
}

TEST(PackedBytes, ReadsBackWhatWasPacked)
{
    // 7 and 14 bytes fill their last character exactly; the other counts above 0 leave padding in
    // it, and 0 packs nothing.
    for (std::size_t count : {0u, 1u, 6u, 7u, 8u, 14u, 15u, 16u, 31u}) {
        std::array<unsigned char, 32> in{};
        for (std::size_t i = 0; i < count; ++i)
            in[i] = static_cast<unsigned char>(i * 37 + 5);
        std::array<unsigned char, 32> out{};
        EXPECT_EQ(UnpackBytes(PackBytes(in.data(), count).c_str(), out.data(), count), 0) << count;
        EXPECT_EQ(std::memcmp(in.data(), out.data(), count), 0) << count;
    }
}

TEST(PackedBytes, TheReadersAnswerCountsOnlyCharactersBeyondTheLastOneUsed)
{
    const Guid guid = SampleGuid();
    const std::string packed = PackBytes(guid.data(), 16);
    struct Case {
        const char* why;
        std::string text;
        int answer;
    };
    const Case cases[] = {
        {"nineteen characters are a whole GUID", packed, 0},
        {"a twentieth character is one too many", packed + "\x80", 1},
        {"an empty text is used up at once", "", 0},
        {"a short text is used up too", packed.substr(0, 10), 0},
    };
    for (const Case& c : cases) {
        Guid out{};
        EXPECT_EQ(UnpackBytes(c.text.c_str(), out.data(), 16), c.answer) << c.why;
    }
}

TEST(PackedBytes, BytesTheTextIsTooShortForStayAsTheyWere)
{
    Guid out;
    // A fill that is not zero tells a byte left alone from one written as 0.
    out.fill(0xAB);
    EXPECT_EQ(UnpackBytes("", out.data(), 16), 0);
    EXPECT_EQ(out[0], 0xAB) << "an empty text produces nothing";

    const Guid guid = SampleGuid();
    const std::string packed = PackBytes(guid.data(), 16);
    out.fill(0xAB);
    UnpackBytes(packed.substr(0, 8).c_str(), out.data(), 16); // 56 bits: 7 bytes exactly
    EXPECT_EQ(std::memcmp(out.data(), guid.data(), 7), 0);
    // Byte 7 would need bits 57 to 64, and eight characters supply only 56.
    EXPECT_EQ(out[7], 0xAB);
    EXPECT_EQ(out[15], 0xAB);
}

TEST(PackedBytes, BitSevenOfEachCharacterIsIgnored)
{
    const Guid guid = SampleGuid();
    std::string packed = PackBytes(guid.data(), 16);
    for (char& c : packed)
        if ((c & 0x7F) != 0)
            c = static_cast<char>(c & 0x7F); // a character of 0 would end the text
    Guid out{};
    EXPECT_EQ(UnpackBytes(packed.c_str(), out.data(), 16), 0);
    // Equality holds although most characters lost bit 7, so the data lies in the low seven bits
    // alone.
    EXPECT_EQ(out, guid);
}
