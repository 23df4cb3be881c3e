/*
 * Pins CompareI in its narrow and wide overloads and the character classes IsAscii and
 * IsHTTPQuoted. The comparison tables check the exact return value and not merely its sign, so
 * callers may rely on the differences listed here.
 */
#include <gtest/gtest.h>

#include <string>

#include "Text/StringUtils.h"

TEST(StringUtilsCompareI, NarrowFormFoldsAsciiAndSubtractsSignedBytes)
{
    struct Case {
        std::string a, b;
        int expected;
    };
    // A text that is a prefix of the other gives -1 or 1. Otherwise the result is the difference
    // of the first differing units after folding: "abd" against "ABC" is 'd' - 'c' = 1.
    const Case cases[] = {
        {"ABC", "abc", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"", "a", -1},
        {"abd", "ABC", 1},
        {"a", "B", 'a' - 'b'},
        {"[", "a", '[' - 'a'},               // '[' is not folded
        {"\xC3\xA9", "e", -61 - 'e'},        // bytes above 0x7F count as negative
        {"\xC5\x98", "\xC5\x99", -104 - -103},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtils::CompareI(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(StringUtilsCompareI, WideFormComparesUtf16Units)
{
    struct Case {
        std::wstring a, b;
        int expected;
    };
    const Case cases[] = {
        {L"ABC", L"abc", 0},
        {L"ab", L"abc", -1},
        {L"abc", L"ab", 1},
        {L"é", L"e", 0xE9 - 'e'},
        {L"Ř", L"ř", 0x158 - 0x159},
        // U+1F600 is D83D DE00 in UTF-16, so it sorts below U+E000.
        {L"\U0001F600", L"\uE000", 0xD83D - 0xE000},
        // The lengths count UTF-16 units: one surrogate pair is longer than one unit.
        {L"\U0001F600", L"\xD83D", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtils::CompareI(c.a, c.b), c.expected);
}

TEST(StringUtilsCharacters, IsAsciiStopsBeforeDel)
{
    EXPECT_TRUE(StringUtils::IsAscii(L""));
    // The explicit length 4 keeps the leading NUL; without it the literal would make an empty
    // string.
    EXPECT_TRUE(StringUtils::IsAscii(std::wstring(L"\0\t ~", 4)));
    EXPECT_FALSE(StringUtils::IsAscii(L"a\x7f"));
    EXPECT_FALSE(StringUtils::IsAscii(L"é"));
    EXPECT_FALSE(StringUtils::IsAscii(L"\U0001F600"));
}

TEST(StringUtilsCharacters, IsHTTPQuotedAllowsWhatAQuotedStringHoldsUnescaped)
{
    for (wchar_t c : {L'\t', L' ', L'!', L'#', L'~', L'a'})
        EXPECT_TRUE(StringUtils::IsHTTPQuoted(c)) << int(c);
    for (wchar_t c : {L'"', L'\\', L'\r', L'\n', L'\0', wchar_t(0x7f), wchar_t(0xe9)})
        EXPECT_FALSE(StringUtils::IsHTTPQuoted(c)) << int(c);
    // An empty text passes because it holds no character that would need escaping.
    EXPECT_TRUE(StringUtils::IsHTTPQuoted(std::wstring()));
    EXPECT_TRUE(StringUtils::IsHTTPQuoted(L"realm name\t1"));
    EXPECT_FALSE(StringUtils::IsHTTPQuoted(L"say \"hi\""));
}
