/*
 * Checks the CRC-32 class with the text "123456789": for different polynomials, whole and in
 * pieces, and byte by byte through the static step. It also pins how Finish writes its result and
 * refuses a short buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Crypto/Crc32.h"
#include "Diagnostics/exceptions.h"
#include "support/Hex.h"

namespace {

const std::string CheckText = "123456789";

std::string FinishBytes(Crc32& crc)
{
    // The filler makes a write past the fourth byte visible.
    unsigned char out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    crc.Finish(out, sizeof out);
    EXPECT_EQ(out[4], 0xEE) << "Finish writes only 4 bytes";
    return std::string(reinterpret_cast<char*>(out), 4);
}

void Feed(Crc32& crc, const std::string& text)
{
    crc.Update(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()));
}

} // namespace

TEST(Crc32, StandardAndCastagnoliCheckValues)
{
    struct Case {
        unsigned int polynomial;
        uint32_t value;
        const char* finished;
    };
    // Finish puts the highest byte first, so 0xCBF43926 becomes the bytes cb f4 39 26.
    const Case cases[] = {
        {Crc32::StandardPolynomial, 0xCBF43926u, "cbf43926"},
        {Crc32::CastagnoliPolynomial, 0x839206E3u, "839206e3"},
        {0x04C11DB7u, 0xCBF43926u, "cbf43926"}, // any other value is the standard table
    };
    for (const Case& c : cases) {
        Crc32 crc(c.polynomial);
        Feed(crc, CheckText);
        EXPECT_EQ(crc.Value(), c.value) << std::hex << c.polynomial;
        EXPECT_EQ(korvex::test::ToHex(FinishBytes(crc)), c.finished);
        // Finish does not end the computation: the value stays and may continue.
        EXPECT_EQ(crc.Value(), c.value);
    }
    // With no data the result is 0, the inverse of the all-ones starting value.
    EXPECT_EQ(Crc32().Value(), 0u);
}

TEST(Crc32, PiecewiseEqualsWholeAndResetStartsAgain)
{
    Crc32 whole;
    Feed(whole, CheckText);
    Crc32 pieces;
    Feed(pieces, "1234");
    pieces.Update(nullptr, 7); // null data changes nothing
    Feed(pieces, "");
    Feed(pieces, "56789");
    EXPECT_EQ(pieces.Value(), whole.Value());
    pieces.Reset();
    EXPECT_EQ(pieces.Value(), 0u);

    // UpdateCRC works on the raw register, so the caller must start with all ones and invert at
    // the end; Value gives the result already inverted.
    uint32_t stepped = 0xFFFFFFFFu;
    for (char c : CheckText)
        stepped = Crc32::UpdateCRC(stepped, static_cast<unsigned char>(c));
    EXPECT_EQ(~stepped, 0xCBF43926u);
}

TEST(Crc32, FinishNeedsFourBytes)
{
    Crc32 crc;
    // One byte less than the result needs.
    unsigned char out[3];
    try {
        crc.Finish(out, 3);
        FAIL() << "no exception";
    } catch (const KXException& e) {
        EXPECT_STREQ(e.what(), "Ivalid CRC output buffer length");
        EXPECT_EQ(e.GetErrorCode(), 0);
    }
}
