/*
 * Checks Base64 against known pairs in both directions, then decoding of text that is cut short or
 * contains foreign characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "Crypto/Base64.h"

TEST(Base64, EncodeRfc4648Cases)
{
    // The last input states its length because its final zero byte would otherwise end the string.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFF", "/w=="},
        {std::string("\xFB\xEF\xBE\x00", 4), "++++AA=="},
    };
    for (const auto& [plain, text] : cases) {
        EXPECT_EQ(Base64::Encode(plain), text);
        EXPECT_EQ(Base64::Decode(text), plain) << text;
    }
}

TEST(Base64, DecodeStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    // "YW" carries 12 bits: eight form "a" and four are dropped. "Y" alone has six, too few for a
    // byte.
    const std::pair<std::string, std::string> cases[] = {
        {"YWI=", "ab"},
        {"YW Jj", "a"},
        {"YWJj\nZGVm", "abc"},
        {"YWJjZA", "abcd"},      // no padding: left-over bits dropped
        {"Y", ""},
        {"\xC3\xA9YWJj", ""},    // bytes of 128 and more end decoding
        {"=YWJj", ""},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(Base64::Decode(text), plain) << text;
}
