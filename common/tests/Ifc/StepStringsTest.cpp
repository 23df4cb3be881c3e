/*
 * Checks how string arguments are stored and decoded. A constructor takes wide or narrow text and
 * stores the encoded form in text; GetUnescapedStringValue turns that form back into a wide
 * string. The decoding table sets text directly, which allows stored forms that the encoder never
 * makes, such as broken groups. The last test covers Reset.
 */
#include "Ifc/StepArgument.h"
#include "Ifc/StepRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EncodingCase {
    const char* reason;
    std::wstring text;
    std::string stored;
};

TEST(StepStringEncoding, EncodesAndDecodesBack)
{
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits are 0x3D, giving 0xD800 + 0x3D = D83D,
    // and its lower ten are 0x200, giving 0xDC00 + 0x200 = DE00. Each unit gets a group of its
    // own.
    const std::vector<EncodingCase> table{EncodingCase{"plain text as it is", L"Wall 01", "Wall 01"},
        EncodingCase{"apostrophes doubled", L"it's 'quoted'", "it''s ''quoted''"},
        EncodingCase{"reverse solidi doubled", L"C:\\dir\\", "C:\\\\dir\\\\"},
        EncodingCase{"U+00E4 as a \\X2\\ group", L"W\u00e4nde", "W\\X2\\00E4\\X0\\nde"},
        EncodingCase{"a character above U+FFFF: two groups, one per UTF-16 unit", L"a\U0001F600b",
            "a\\X2\\D83D\\X0\\\\X2\\DE00\\X0\\b"},
        EncodingCase{"a lone surrogate stays one unit", std::wstring(1, static_cast<wchar_t>(0xD800)),
            "\\X2\\D800\\X0\\"},
        EncodingCase{"control characters as groups", L"a\tb\n", "a\\X2\\0009\\X0\\b\\X2\\000A\\X0\\"},
        EncodingCase{"apostrophe, reverse solidus and U+00E4 together", L"'\\\u00e4",
            "''\\\\\\X2\\00E4\\X0\\"}};
    for (const EncodingCase& row : table) {
        SCOPED_TRACE(row.reason);
        const StepArgument argument(row.text);
        EXPECT_EQ(argument.kind, StepArgument::EString);
        EXPECT_EQ(argument.text, row.stored);
        // Decoding has to join the two units of a pair again, or the text would not equal the one
        // given.
        EXPECT_EQ(argument.GetUnescapedStringValue(), row.text);
    }
}

struct DecodingCase {
    const char* reason;
    std::string stored;
    std::wstring text;
};

TEST(StepStringDecoding, Decodes)
{
    const std::vector<DecodingCase> table{DecodingCase{"\\X\\ with two hexadecimal digits", "gr\\X\\FC\\X\\DFe", L"gr\u00fc\u00dfe"},
        DecodingCase{"lower-case hexadecimal digits", "\\X2\\00e4\\X0\\", L"\u00e4"},
        DecodingCase{"\\X4\\ gives the character", "\\X4\\0001F600\\X0\\", L"\U0001F600"},
        DecodingCase{"\\X4\\ above U+10FFFF stays encoded", "\\X4\\00110000\\X0\\", L"\\X4\\00110000\\X0\\"},
        DecodingCase{"a group holding two codes gives both", "\\X2\\00E400F6\\X0\\", L"\u00e4\u00f6"},
        DecodingCase{"a surrogate pair in one group joins", "\\X2\\D83DDE00\\X0\\", L"\U0001F600"},
        DecodingCase{"a surrogate pair in two groups joins", "\\X2\\D83D\\X0\\\\X2\\DE00\\X0\\", L"\U0001F600"},
        DecodingCase{"a lone surrogate stays its unit", "x\\X2\\DC00\\X0\\", std::wstring(L"x") + wchar_t(0xDC00)},
        DecodingCase{"a group without its end stays as written", "\\X2\\00E4", L"\\X2\\00E4"},
        DecodingCase{"a group with a digit missing stays", "\\X2\\0E4\\X0\\", L"\\X2\\0E4\\X0\\"},
        DecodingCase{"an empty group is no group", "\\X2\\\\X0\\", L"\\X2\\X0\\"},
        DecodingCase{"an unknown directive stays", "\\X9\\00\\X0\\", L"\\X9\\00\\X0\\"},
        DecodingCase{"too short for a directive", "ab\\X\\4", L"ab\\X\\4"},
        DecodingCase{"doubled apostrophes and reverse solidi", "a''b\\\\c", L"a'b\\c"},
        DecodingCase{"a doubled reverse solidus before X is no directive", "\\\\X2\\\\00E4", L"\\X2\\00E4"}};
    for (const DecodingCase& row : table) {
        SCOPED_TRACE(row.reason);
        // Made from the kind, then filled by hand, since the constructors for text would encode
        // the reverse solidi again.
        StepArgument argument(StepArgument::EString);
        argument.text = row.stored;
        EXPECT_EQ(argument.GetUnescapedStringValue(), row.text);
    }
}

TEST(StepStringNarrow, PlainAsciiIsStoredAsGiven)
{
    EXPECT_EQ(StepArgument("IFCWALL 1").text, "IFCWALL 1");
    // Storing as given does not cover the apostrophe, which is doubled here as in wide text.
    EXPECT_EQ(StepArgument(std::string("it's")).text, "it''s");
}

TEST(StepStringNarrow, BytesAboveAsciiAreTakenAsUtf8)
{
    const StepArgument argument("W\xC3\xA4nde \xF0\x9F\x98\x80");
    // The bytes C3 A4 are one character, U+00E4, and F0 9F 98 80 are U+1F600, which takes two
    // groups. Taken byte by byte, they would give six groups instead of three.
    EXPECT_EQ(argument.text, "W\\X2\\00E4\\X0\\nde \\X2\\D83D\\X0\\\\X2\\DE00\\X0\\");
    EXPECT_EQ(argument.GetUnescapedStringValue(), L"W\u00e4nde \U0001F600");
}

TEST(StepStringNarrow, ConstantsFollowTheSameRule)
{
    StepRecord record;
    // The name is passed and stored without the dots that surround a constant in a file.
    record.AddConstantArgument("ELEMENT");
    EXPECT_EQ(record.arguments[0].kind, StepArgument::EConstant);
    EXPECT_EQ(record.arguments[0].text, "ELEMENT");
}

// Code that reuses an argument must not rely on Reset to clear the integer. The kind, the text and
// the items do go back to those of a new argument.
TEST(StepArgumentValue, ResetKeepsTheInteger)
{
    StepArgument argument(L"text");
    argument.integer = 7;
    argument.items.emplace_back(int64_t{1});
    argument.Reset();
    EXPECT_EQ(argument, [] {
        StepArgument expected;
        expected.integer = 7;
        return expected;
    }());
}

} // namespace
