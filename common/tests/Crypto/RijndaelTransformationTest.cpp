#include <gtest/gtest.h>

#include <string>

#include "Crypto/RijndaelTransformation.h"
#include "Diagnostics/exceptions.h"
#include "support/Hex.h"

namespace {

const std::string Key256 = korvex::test::FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

RijndaelTransformation MakeCipher(const std::string& key = Key256)
{
    return RijndaelTransformation(true, RijndaelTransformation::CounterMode,
        reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
}

// Runs `input` through the transformation in calls of `step` bytes.
std::string Apply(RijndaelTransformation& cipher, const std::string& input, size_t step)
{
    std::string output;
    for (size_t offset = 0; offset < input.size(); offset += step) {
        const std::string piece = input.substr(offset, step);
        std::string out(piece.size() + 16, '\0');
        int room = static_cast<int>(out.size());
        const int consumed = cipher.Transform(reinterpret_cast<const unsigned char*>(piece.data()),
            static_cast<int>(piece.size()), reinterpret_cast<unsigned char*>(out.data()), &room);
        EXPECT_EQ(consumed, static_cast<int>(piece.size()));
        EXPECT_EQ(room, consumed);
        output += out.substr(0, static_cast<size_t>(room));
    }
    return output;
}

} // namespace

TEST(RijndaelTransformation, KeyLengths)
{
    for (int length : {16, 24, 32}) {
        const std::string key(static_cast<size_t>(length), 'k');
        EXPECT_NO_THROW(MakeCipher(key)) << length;
    }
    for (int length : {0, 15, 20, 33}) {
        const std::string key(static_cast<size_t>(length), 'k');
        try {
            MakeCipher(key);
            FAIL() << length;
        } catch (const KXException& e) {
            EXPECT_STREQ(e.what(), "Invalid AES block size");
        }
    }
}

// The counter is little-endian and starts at 1: the keystream is AES(key, 01 00 .. 00),
// then AES(key, 02 00 .. 00). Reference values from FIPS 197 AES-256.
TEST(RijndaelTransformation, CounterModeKeystream)
{
    auto cipher = MakeCipher();
    const std::string zeros(32, '\0');
    EXPECT_EQ(korvex::test::ToHex(Apply(cipher, zeros, 32)),
        "c7b519846a11411cd6ac07cb03f801a84ef4b88bebd54953c37ffaf66efaca7b");
    cipher.Reset();
    EXPECT_EQ(korvex::test::ToHex(Apply(cipher, zeros.substr(0, 5), 5)), "c7b519846a");

    const std::string key128 = korvex::test::FromHex("000102030405060708090a0b0c0d0e0f");
    auto cipher128 = MakeCipher(key128);
    EXPECT_EQ(korvex::test::ToHex(Apply(cipher128, std::string(16, '\0'), 16)), "e37cd363dd7c87a09aff0e3e60e09c82");
}

TEST(RijndaelTransformation, SplitCallsRoundTripAndCounterCarry)
{
    std::string plain;
    for (int i = 0; i < 4 * 16 * 256 + 7; ++i)
        plain += static_cast<char>(i * 7);
    auto whole = MakeCipher();
    const std::string encrypted = Apply(whole, plain, plain.size());
    auto split = MakeCipher();
    EXPECT_EQ(Apply(split, plain, 16), encrypted);
    // The keystream runs on across calls that end inside a block.
    auto uneven = MakeCipher();
    EXPECT_EQ(Apply(uneven, plain, 7), encrypted);
    // Past 256 blocks the counter carries into its second byte; a fresh object
    // with the same key turns the text back.
    auto decrypt = MakeCipher();
    EXPECT_EQ(Apply(decrypt, encrypted, 1024), plain);
}

TEST(RijndaelTransformation, TooLittleRoomProducesNothing)
{
    auto cipher = MakeCipher();
    unsigned char in[16] = {};
    unsigned char out[16] = {};
    int room = 8;
    EXPECT_EQ(cipher.Transform(in, 16, out, &room), -10);
    EXPECT_EQ(room, 0);
    // More input than room: only what fits is processed.
    room = 16;
    unsigned char big[40] = {};
    EXPECT_EQ(cipher.Transform(big, 40, out, &room), 16);
    EXPECT_EQ(room, 16);
}
