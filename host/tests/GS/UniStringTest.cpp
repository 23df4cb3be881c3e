/*
 * Checks conversions between UTF-16, UTF-8, wide text and code pages, and the host's text
 * comparison. Narrow text without a named code page uses the default one, which the
 * KORVEX_ANSI_CODEPAGE variable can change; the test that sets it removes it again, as the
 * environment is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "GS/CodePageText.h"
#include "GS/UniString.h"

using GS::UniString;

TEST(UniString, KeepsUtf16UnitsAndConvertsEveryWay)
{
    const std::string utf8 = "\xc5\xbdlu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88 \xf0\x9f\x8f\xa0"; // Žluťoučký kůň 🏠
    const UniString text = UniString::FromUtf8(utf8);
    // Fourteen characters take one unit each and the house takes two, giving 16. The house
    // therefore starts at index 14 with its high surrogate, and wide text counts 15.
    EXPECT_EQ(text.GetLength(), 16u) << "the house is a surrogate pair";
    EXPECT_EQ(text[14], u'\xD83C');
    EXPECT_EQ(text.ToUtf8(), utf8);
    EXPECT_EQ(UniString::FromWide(text.ToWide()), text);
    EXPECT_EQ(text.ToWide().size(), 15u) << "wide text holds one code point per unit";
}

TEST(UniString, InvalidInputBecomesTheReplacementCharacter)
{
    // The literal is split because a hex escape would otherwise take the following b as another
    // digit.
    EXPECT_EQ(UniString::FromUtf8("a\xff" "b").Units(), std::u16string(u"a\xFFFD" u"b"));
    EXPECT_EQ(UniString::FromWide(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'}).Units(), std::u16string(u"a\xFFFD" u"b"));
    // The bytes EF BF BD are U+FFFD in UTF-8.
    EXPECT_EQ(UniString(std::u16string{u'x', u'\xDC00'}).ToUtf8(), "x\xef\xbf\xbd") << "a lone low surrogate";
}

TEST(UniString, CodePagesDecodeUndefinedBytesAndEncodeUnmappableCharacters)
{
    // A value inherited from the caller's environment would change the default that the next
    // checks expect.
    unsetenv("KORVEX_ANSI_CODEPAGE");
    EXPECT_EQ(GS::DefaultCodePage(), "CP1250");
    const UniString czech = UniString::FromUtf8("\xc4\x8d\x65\xc5\xa1tina"); // čeština
    EXPECT_EQ(czech.ToCStr(), "\xe8" "e\x9atina");
    EXPECT_EQ(UniString("\xe8" "e\x9atina"), czech);
    EXPECT_EQ(UniString::FromCodePage("\x98", "CP1250").Units(), std::u16string(u"\x0098")) << "0x98 is undefined in 1250";
    // Each unmappable character becomes one question mark, so the house gives one and not two,
    // although it is a surrogate pair.
    EXPECT_EQ(UniString::FromUtf8("a\xe2\x82\xac\xf0\x9f\x8f\xa0z").ToCodePage("ISO-8859-2"), "a??z") << "euro and house";
    setenv("KORVEX_ANSI_CODEPAGE", "CP1252", 1);
    // Byte 0x80 is the euro sign in CP1252, and the new value takes effect at once, so an earlier
    // default must not be cached for good.
    EXPECT_EQ(UniString("\x80").ToUtf8(), "\xe2\x82\xac");
    // A bare number is accepted and gets the CP prefix.
    setenv("KORVEX_ANSI_CODEPAGE", "1252", 1);
    EXPECT_EQ(GS::DefaultCodePage(), "CP1252");
    // A value that names no code page is ignored, not used for every conversion.
    setenv("KORVEX_ANSI_CODEPAGE", "NO-SUCH-CODEPAGE", 1);
    EXPECT_EQ(GS::DefaultCodePage(), "CP1250");
    EXPECT_EQ(UniString("\xe8" "e\x9atina"), czech);
    unsetenv("KORVEX_ANSI_CODEPAGE");
}

TEST(UniString, CodePageConversionsInARowConvertAlike)
{
    // The converters stay open from one conversion to the next: each conversion
    // starts in the initial state, whatever the one before left behind (a shift
    // state, an unconvertible byte).
    const UniString sun = UniString::FromUtf8("\xe6\x97\xa5");
    // This encoding is stateful. A converter still shifted from the first call would omit the
    // leading escape sequence in the second, and the two results would differ.
    const std::string first = sun.ToCodePage("ISO-2022-JP");
    EXPECT_EQ(first.substr(0, 3), "\x1b$B") << "the shift into the character set";
    EXPECT_EQ(sun.ToCodePage("ISO-2022-JP"), first);
    EXPECT_EQ(UniString::FromCodePage(first, "ISO-2022-JP"), sun);
    // The undefined byte is decoded twice and then followed by a valid one, to show that it leaves
    // nothing behind.
    EXPECT_EQ(UniString::FromCodePage("\x98", "CP1250").Units(), std::u16string(u"\x0098"));
    EXPECT_EQ(UniString::FromCodePage("\x98", "CP1250").Units(), std::u16string(u"\x0098"));
    EXPECT_EQ(UniString::FromCodePage("\xe8", "CP1250"), UniString::FromUtf8("\xc4\x8d"));
}

TEST(UniString, HostTextComparisonIsExactInModeOneAndIgnoresAsciiCaseInModeTwo)
{
    EXPECT_EQ(GS::CHCompareTexts("get", "GET", 2), 0);
    EXPECT_NE(GS::CHCompareTexts("get", "GET", 1), 0) << "case mode 1 is exact";
    // Mode 0 distinguishes case as well.
    EXPECT_NE(GS::CHCompareTexts("get", "GET", 0), 0);
    EXPECT_EQ(GS::CHCompareTexts("get", "get", 1), 0);
    EXPECT_LT(GS::CHCompareTexts("get", "set", 1), 0);
    // A text that merely begins with the other is not equal to it.
    EXPECT_NE(GS::CHCompareTexts("gets", "get", 1), 0);
    EXPECT_TRUE(UniString::FromUtf8("Korvex").IsEqualIgnoringCase(UniString::FromUtf8("kORVEX")));
}
