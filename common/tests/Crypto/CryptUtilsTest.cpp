/*
 * Exercises the string helpers of CUtils with known answers, round trips and refusals: AES-GCM
 * cookie values, data protected by the operating system, and a repeating XOR scrambler. The
 * decrypting and protecting calls return a bool and write to an output string, while the scrambler
 * returns its result. A good cookie or blob is made first, then tried again with altered bytes,
 * keys or passwords.
 */
#include <gtest/gtest.h>

#include <string>

#include "Library/utils.h"
#include "support/Hex.h"

using korvex::test::FromHex;

TEST(CryptUtils, DecryptAESGCMCookieValues)
{
    const std::string key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const std::string cookie = FromHex(
        "7631306465666768696a6b6c6d6e6f3b7ead15108638a35f003cd9e85651dd29ad747cee14e410b953b8c097446d5ea81cca03ebec");
    std::string out;
    ASSERT_TRUE(CUtils::DecryptAESGCM(cookie, out, key));
    EXPECT_EQ(out, "session=abc123; korvex");

    // 31 bytes (prefix, nonce, tag) hold an empty value under a 128-bit key.
    const std::string emptyCookie = FromHex("7631306465666768696a6b6c6d6e6f6582ac05e04711a826bdfe2e144440ab");
    out = "stale";
    EXPECT_TRUE(CUtils::DecryptAESGCM(emptyCookie, out, key.substr(0, 16)));
    EXPECT_EQ(out, "");

    // Prefix and nonce take 15 bytes (31 less the 16-byte tag), so byte 20 lies in the encrypted
    // value, while the last byte lies in the tag.
    std::string changed = cookie;
    changed[20] ^= 1;
    std::string changedTag = cookie;
    changedTag.back() ^= 1;
    for (const auto& [data, useKey] : {std::pair{changed, key}, std::pair{changedTag, key},
             std::pair{cookie, std::string(32, 'x')}, std::pair{cookie, std::string("bad key")},
             std::pair{emptyCookie.substr(0, 30), key.substr(0, 16)}}) {
        // A refused cookie must leave the caller's string alone, so it is refilled before each
        // attempt.
        out = "untouched";
        EXPECT_FALSE(CUtils::DecryptAESGCM(data, out, useKey));
        EXPECT_EQ(out, "untouched");
    }
}

TEST(CryptUtils, ProtectedDataRoundTrips)
{
    std::string blob, plain;
    ASSERT_TRUE(CUtils::OSEncryptString("cookie value", blob, "password"));
    EXPECT_TRUE(CUtils::OSDecryptString(blob, plain, "password"));
    EXPECT_EQ(plain, "cookie value");
    EXPECT_FALSE(CUtils::OSDecryptString(blob, plain, "other"));
    EXPECT_FALSE(CUtils::OSDecryptString(blob, plain, ""));

    ASSERT_TRUE(CUtils::OSMachineEncrypt("machine data", blob, ""));
    EXPECT_TRUE(CUtils::OSMachineDecrypt(blob, plain, ""));
    EXPECT_EQ(plain, "machine data");
    // The two decryptions are the same operation.
    EXPECT_TRUE(CUtils::OSDecryptString(blob, plain, ""));
}

TEST(CryptUtils, SimpleScrambler)
{
    const std::string text = "Hello, world";
    const std::string scrambled = CUtils::EncryptSimple(text, "k3y");
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(scrambled[0], static_cast<char>('H' ^ 'k'));
    // The key repeats: index 3 modulo 3 is 0, so 'k' is used again and 'l' (0x6C) becomes 0x07.
    EXPECT_EQ(scrambled[3], static_cast<char>('l' ^ 'k'));
    EXPECT_EQ(CUtils::DecryptSimple(scrambled, "k3y"), text);
    EXPECT_EQ(CUtils::EncryptSimple(text, ""), text);
}
