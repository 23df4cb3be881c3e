/*
 * Compares MD5 digests with published values, once with the text in a single Update and once with
 * one call per byte. Finalize has to come before the digest is read, either as hex text or as 16
 * raw bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "Crypto/MD5.h"
#include "support/Hex.h"

// RFC 1321 test suite, fed whole and byte by byte.
TEST(MD5, TestSuiteWholeAndInPieces)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, expected] : cases) {
        MD5 whole;
        whole.Update(text.data(), static_cast<unsigned int>(text.size()));
        whole.Finalize();
        EXPECT_STREQ(whole.HexDigest(), expected) << text;
        EXPECT_EQ(korvex::test::ToHex(std::string(reinterpret_cast<const char*>(whole.Digest()), 16)), expected);

        MD5 pieces;
        // The empty text makes no Update call at all here, and the 80-digit text crosses the
        // 64-byte block boundary in the middle of the loop.
        for (char c : text)
            pieces.Update(&c, 1);
        pieces.Finalize();
        EXPECT_STREQ(pieces.HexDigest(), expected) << text;
    }
}
