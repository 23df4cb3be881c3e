/*
 * Pins the CUtils conversions between UTF-8, wide, UTF-16 and code page text, between numbers and
 * text, and for hex, fixed byte order and Base64. Most tests walk a table of inputs with literal
 * results, including null, overflowing and malformed input. Several conversions depend on
 * process-wide state: the ANSI code page, the current folder, the debugger sink and the locale.
 * Small guard classes set the first three and undo them afterwards, while the locale test restores
 * its own change.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "Library/utils.h"
#include "Platform/CodePage.h"
#include "Platform/DebugOutput.h"
#include "support/TempDir.h"

namespace {

using korvex::test::ReadFile;
using korvex::test::TempDir;

// No text in the tables parses to -7, so this result can only mean that the default was returned.
const double kDefault = -7.0;

// Valid for ASCII only, because each byte becomes one wide character without decoding.
std::wstring WideAscii(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Pins the ANSI code page for one test and clears the setting afterwards.
class PinnedCodePage {
public:
    // The setting is process-wide, and the destructor clears it without going back to an earlier
    // name, so two of these must not be nested.
    explicit PinnedCodePage(const std::string& name) { Platform::SetAnsiCodePage(name); }
    ~PinnedCodePage() { Platform::SetAnsiCodePage(""); }
};

// Runs the test inside a fresh temporary folder (the report file of the wide to
// UTF-8 conversion lands in the current folder) and returns to the old one after.
class InTemporaryFolder : public testing::Test {
protected:
    void SetUp() override
    {
        // The old folder must be read before the switch, or there would be nothing to return to.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Path());
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time m_folder goes away.
    void TearDown() override { std::filesystem::current_path(m_previous); }

    std::string ReportFile() const { return ReadFile(m_folder / "error_string_log.txt"); }

    TempDir m_folder{"korvex-conv"};
    std::filesystem::path m_previous;
};

// Captures the debugger sink at the given level for one test.
class DebugCapture {
public:
    explicit DebugCapture(int level)
    {
        m_previousLevel = Platform::DebugOutputLevel();
        Platform::SetDebugOutputLevel(level);
        // The callback holds this object's address, so the object must stay in place until the
        // destructor has put the previous callback back.
        m_previous = Platform::SetDebugOutputCapture([this](const std::string& text) { reports.push_back(text); });
    }
    ~DebugCapture()
    {
        Platform::SetDebugOutputCapture(m_previous);
        Platform::SetDebugOutputLevel(m_previousLevel);
    }
    // Public so that tests can read it while the capture is active; reports arrive in the order
    // they were sent.
    std::vector<std::string> reports;

private:
    Platform::DebugOutputCapture m_previous;
    int m_previousLevel = 0;
};

} // namespace

// ---- UTF-8 and wide text -----------------------------------------------------

TEST(TextConversionsUtf8, ValidTextRoundTripsWithoutReports)
{
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // Besides ordinary text, the rows hold the highest code point, the noncharacters U+FFFE and
    // U+FFFF, which are still valid to encode, and an embedded NUL that survives thanks to the
    // explicit lengths.
    const Case cases[] = {
        {"", L""},
        {"plain ASCII", L"plain ASCII"},
        {"P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",
         L"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"},
        {"\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E", L"\U0001F600 \U0001D11E"},
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", L"\uFFFE\uFFFF"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    // Reporting is switched on at level 1, so the empty list at the end means that nothing was
    // reported and not that reports were muted.
    DebugCapture capture(1);
    for (const Case& c : cases) {
        EXPECT_EQ(CUtils::StringUTF8ToWstring(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(CUtils::WstringToStringUTF8(c.wide), c.utf8) << c.utf8;
    }
    EXPECT_TRUE(capture.reports.empty());
}

TEST(TextConversionsUtf8, SurrogatePairUnitsBecomeOneCodePoint)
{
    // Text that came from UTF-16 may hold a pair as two units.
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
    // The units combine as (0x3D << 10) + 0x200 + 0x10000 = 0x1F600, which takes four UTF-8 bytes.
    // Encoding each unit separately would give six invalid ones.
    const std::string utf8 = CUtils::WstringToStringUTF8(pair);
    EXPECT_EQ(utf8, "\xF0\x9F\x98\x80");
    // The way back is not an exact round trip: the two units return as a single wide character.
    EXPECT_EQ(CUtils::StringUTF8ToWstring(utf8), L"\U0001F600");
    EXPECT_EQ(CUtils::FromUtf16(CUtils::ToUtf16(L"\U0001F600")), L"\U0001F600");
    EXPECT_EQ(CUtils::ToUtf16(L"\U0001F600"), u"\U0001F600");
    EXPECT_EQ(CUtils::FromUtf16(u"\U0001F600"), L"\U0001F600");
}

TEST(TextConversionsUtf16, LoneSurrogatesAndOutOfRangeUnits)
{
    // UTF-16 conversion carries unpaired surrogates through unchanged in both directions, whereas
    // the conversion to UTF-8 rejects them.
    const std::u16string lone = {char16_t(0xDC00), u'a', char16_t(0xD800)};
    EXPECT_EQ(CUtils::FromUtf16(lone), (std::wstring{wchar_t(0xDC00), L'a', wchar_t(0xD800)}));
    EXPECT_EQ(CUtils::ToUtf16(CUtils::FromUtf16(lone)), lone);
    // Each unit outside the Unicode range becomes one replacement character, so the number of
    // units is kept.
    EXPECT_EQ(CUtils::ToUtf16(std::wstring{wchar_t(0x110000), wchar_t(-1)}), u"\uFFFD\uFFFD");
    // UTF-16 lengths differ from wide lengths exactly by the non-BMP characters.
    EXPECT_EQ(CUtils::ToUtf16(L"a\U0001D11Eb").size(), 4u);
}

using TextConversionsReport = InTemporaryFolder;

TEST_F(TextConversionsReport, InvalidWideTextGivesEmptyTextAndOneReportLineEach)
{
    // One bad unit spoils the whole text: the valid letters next to it are not returned either.
    const std::vector<std::wstring> invalid = {
        {L'a', wchar_t(0xD800)},                // high surrogate at the end
        {wchar_t(0xDC00), L'b'},                // low surrogate alone
        {wchar_t(0xD800), wchar_t(0xD800)},     // two high surrogates
        {wchar_t(0xDC00), wchar_t(0xD800)},     // a pair in the wrong order
        {L'x', wchar_t(0x110000)},              // beyond U+10FFFF
        {wchar_t(-1)},                          // negative unit
    };
    for (const std::wstring& text : invalid)
        EXPECT_EQ(CUtils::WstringToStringUTF8(text), "");

    const std::string line = "WstringToStringUTF8 exception: Invalid code point\r\n";
    // Comparing the whole file also shows that reports are appended: six failures leave six lines,
    // and an earlier one is not overwritten.
    std::string expected;
    for (size_t i = 0; i < invalid.size(); ++i)
        expected += line;
    EXPECT_EQ(ReportFile(), expected);
}

TEST_F(TextConversionsReport, ReportGoesToStandardErrorWhenTheFileCannotBeOpened)
{
    // A folder with the report's name makes opening the file fail, whatever rights the test runs
    // with.
    std::filesystem::create_directory(m_folder / "error_string_log.txt");
    testing::internal::CaptureStderr();
    EXPECT_EQ(CUtils::WstringToStringUTF8(std::wstring{wchar_t(0xDFFF)}), "");
    // The line on standard error ends in a plain line feed, unlike the carriage return and line
    // feed written to the file.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WstringToStringUTF8 exception: Invalid code point\n");
}

TEST_F(TextConversionsReport, WideToDoubleOfInvalidTextGivesTheDefault)
{
    const std::wstring text = {L'1', wchar_t(0xD800)};
    // The leading '1' is not enough for a number, since the text already fails in the conversion
    // to UTF-8. The report file, which must not be empty afterwards, shows that this conversion
    // was the step that failed.
    EXPECT_EQ(CUtils::ToDouble(text.c_str(), false, kDefault), kDefault);
    EXPECT_FALSE(ReportFile().empty());
}

TEST_F(TextConversionsReport, CodePageTextNeverLeadsToInvalidWideText)
{
    // The system's UTF-8 decoder lets forms beyond U+10FFFF through; they must
    // become replacement characters, not a failed conversion.
    EXPECT_EQ(CUtils::ConvertToUTF8("a\xF4\x90\x80\x80", "MSWIN65001"), "a\xEF\xBF\xBD");
    // The first sequence, F4 90 80 80, stands for 0x110000, one past the last code point. This
    // five-byte form stands for 0x200000. Each sequence gives one replacement character, not one
    // for each byte.
    EXPECT_EQ(CUtils::ConvertToUTF8("\xF8\x88\x80\x80\x80", "MSWIN65001"), "\xEF\xBF\xBD");
    EXPECT_EQ(ReportFile(), "");
}

TEST(TextConversionsUtf8, InvalidUtf8FallsBackToTheAnsiCodePage)
{
    PinnedCodePage pinned("WINDOWS-1250");
    // One bad sequence sends the whole text to the code page, so valid parts such as "ok" are
    // converted byte by byte too.
    const std::vector<std::string> invalid = {
        "\xC3",                      // cut short by the end
        "\xC3(",                     // cut short by a non-continuation byte
        "\x80",                      // continuation byte without a lead
        "\xC0\xAF",                  // overlong form
        "\xED\xA0\x80",              // encoded surrogate
        "\xF4\x90\x80\x80",          // beyond U+10FFFF
        "\xFF",                      // never a lead byte
        std::string("ok\0\x9A", 4),  // embedded NUL; the whole length converts
    };
    DebugCapture capture(0);
    for (const std::string& text : invalid) {
        // WINDOWS-1250 must be known to the platform here, because the optional result is
        // dereferenced unchecked.
        std::wstring expected = *Platform::CodePageToWide(text, "WINDOWS-1250");
        // The code page has one byte per character, so the lengths agree, including the embedded
        // NUL.
        EXPECT_EQ(expected.size(), text.size());
        EXPECT_EQ(CUtils::StringUTF8ToWstring(text), expected);
    }
    // These literals do not depend on CodePageToWide, which supplied the expectations in the loop.
    EXPECT_EQ(CUtils::StringUTF8ToWstring("\xC3"), L"\u0102");
    EXPECT_EQ(CUtils::StringUTF8ToWstring("\x9A\xE8"), L"\u0161\u010D");
    // The debugger report is off at level 0.
    EXPECT_TRUE(capture.reports.empty());
}

TEST(TextConversionsUtf8, InvalidUtf8IsReportedToTheDebuggerWhenSwitchedOn)
{
    PinnedCodePage pinned("WINDOWS-1250");
    DebugCapture capture(1);
    CUtils::StringUTF8ToWstring("\xC3");
    // The lengths 64 and 100 lie at and beyond the limit of the byte dump: 64 bytes are listed in
    // full, while 100 bytes give the first 64 followed by "...".
    CUtils::StringUTF8ToWstring(std::string(64, '\xFF'));
    CUtils::StringUTF8ToWstring(std::string(100, '\xFF'));
    // An ASSERT, because the checks below index the first three reports.
    ASSERT_EQ(capture.reports.size(), 3u);

    const std::string prefix = "StringUTF8ToWstring exception: ";
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i)
        sixtyFour += "FF ";
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The text between prefix and dump is left open.
    EXPECT_EQ(capture.reports[0].rfind(prefix, 0), 0u) << capture.reports[0];
    EXPECT_TRUE(capture.reports[0].ends_with(" | input: C3 \n")) << capture.reports[0];
    EXPECT_TRUE(capture.reports[1].ends_with(" | input: " + sixtyFour + "\n")) << capture.reports[1];
    EXPECT_TRUE(capture.reports[2].ends_with(" | input: " + sixtyFour + "...\n")) << capture.reports[2];
}

TEST(TextConversionsUserCodePage, ConvertsUpToTheFirstNul)
{
    PinnedCodePage pinned("WINDOWS-1250");
    // The length 6 includes the NUL and the 'x' behind it. The code page form stops at the NUL
    // with four bytes, while the UTF-8 form keeps everything: two bytes each for the accented
    // letters and four single ones make 8.
    const std::wstring wide(L"\u017Dlu\u0165\0x", 6);
    EXPECT_EQ(CUtils::WstringToStringUserCP(wide), "\x8Elu\x9D");
    // The UTF-8 conversion keeps the embedded NUL.
    EXPECT_EQ(CUtils::WstringToStringUTF8(wide), std::string("\xC5\xBDlu\xC5\xA5\0x", 8));
    EXPECT_EQ(CUtils::StringUserCPToWstring(std::string("\x8A\xE8\0x", 4)), L"\u0160\u010D");
    // Characters the code page cannot express become the default character.
    EXPECT_EQ(CUtils::WstringToStringUserCP(L"\u20AC\u6F22\U0001F600"), "\x80??");
    EXPECT_EQ(CUtils::WstringToStringUserCP(L""), "");
}

TEST(TextConversionsUserCodePage, UnknownAnsiCodePageGivesEmptyText)
{
    PinnedCodePage pinned("NO-SUCH-CODE-PAGE");
    EXPECT_EQ(CUtils::WstringToStringUserCP(L"abc"), "");
    EXPECT_EQ(CUtils::StringUserCPToWstring("abc"), L"");
    // The byte is invalid UTF-8, so the fallback needs the ANSI code page; when that is unknown
    // the result is empty and the raw byte is not passed on.
    EXPECT_EQ(CUtils::StringUTF8ToWstring("\xC3"), L"");
}

TEST(TextConversionsConvertToUtf8, NamedCodePages)
{
    // The ANSI code page is pinned to one in which 0xB1 differs from ISO 8859-2 and 1250.
    PinnedCodePage pinned("WINDOWS-1252");
    struct Case {
        std::string text;
        const char* codePage;
        std::string utf8;
    };
    // 0xB1 shows which page was used: ISO 8859-2 reads it as U+0105 and the pinned 1252 as U+00B1,
    // so C2 B1 marks a fallback to the ANSI page. A number that names no known page does not fall
    // back; its bytes come back as they were. Conversion ends at the first NUL, so the second 0x9A
    // in the three-byte row is dropped.
    const Case cases[] = {
        {"\x9A", "MSWIN1250", "\xC5\xA1"},                    // U+0161
        {"\xB9", "MSWIN1250", "\xC4\x85"},                    // U+0105
        {"\xB1", "ISO8859P2", "\xC4\x85"},                    // U+0105
        {"\xB1\xA9\x80", "EE8ISO8859P2", "\xC4\x85\xC5\xA0\xC2\x80"},
        {"\xB1", "ISO8859P1", "\xC2\xB1"},                    // other ISO: ANSI
        {"\xB1", "ISO8859P2X", "\xC2\xB1"},                   // not exactly 8859P2: ANSI
        {"\xB1", "UTF8", "\xC2\xB1"},                         // neither: ANSI
        {"\xB1", "MSWIN", "\xC2\xB1"},                        // no number: ANSI
        {"\xB1", "MSWIN852", "\xE2\x96\x92"},                 // U+2592
        {"\x81", "MSWIN1250", "\xC2\x81"},                    // undefined byte stands for itself
        {"\xC5\xA1", "MSWIN65001", "\xC5\xA1"},
        {"\xB1", "MSWIN99999", "\xB1"},                       // unknown code page: unchanged
        {std::string("\x9A\0\x9A", 3), "MSWIN1250", "\xC5\xA1"},
        {"", "MSWIN1250", ""},
        {"", "ISO8859P2", ""},
        {"", "MSWIN99999", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtils::ConvertToUTF8(c.text, c.codePage), c.utf8) << c.codePage << " " << c.text;
}

// ---- Numbers to text ---------------------------------------------------------

TEST(TextConversionsNumbersToText, IntegersAppendAndReturn)
{
    EXPECT_EQ(CUtils::FromInt(0), "0");
    EXPECT_EQ(CUtils::FromInt(-42), "-42");
    // The magnitude of INT_MIN does not fit in an int, so a conversion that merely negates the
    // value would fail here.
    EXPECT_EQ(CUtils::FromInt(INT_MIN), "-2147483648");
    EXPECT_EQ(CUtils::FromUInt(4294967295u), "4294967295");

    std::string text = "x=";
    // The two-argument forms append to the given text and return a reference to that same object;
    // the address comparison rules out a copy.
    EXPECT_EQ(&CUtils::FromInt(5, text), &text);
    EXPECT_EQ(text, "x=5");
    std::wstring wide = L"n=";
    EXPECT_EQ(&CUtils::FromInt(-12, wide), &wide);
    EXPECT_EQ(wide, L"n=-12");
}

TEST(TextConversionsNumbersToText, DoublesInShortAndLongForms)
{
    struct Case {
        double value;
        std::string shortForm;
        std::string longForm;
    };
    // The short form keeps 6 significant digits and the appending form 15, both without trailing
    // zeros. So 1234567 becomes 1.23457e+06 in the first but stays whole in the second, and an
    // 18-digit value needs an exponent in both.
    const Case cases[] = {
        {0.1, "0.1", "0.1"},
        {2.0, "2", "2"},
        {1234567.0, "1.23457e+06", "1234567"},
        {1.0 / 3.0, "0.333333", "0.333333333333333"},
        {-0.5, "-0.5", "-0.5"},
        {1e-5, "1e-05", "1e-05"},
        {1e20, "1e+20", "1e+20"},
        {123456789012345678.0, "1.23457e+17", "1.23456789012346e+17"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtils::FromDouble(c.value), c.shortForm);
        std::string text = "v=";
        EXPECT_EQ(&CUtils::FromDouble(c.value, text), &text);
        EXPECT_EQ(text, "v=" + c.longForm);
        std::wstring wide = L"v=";
        EXPECT_EQ(CUtils::FromDouble(c.value, wide), WideAscii("v=" + c.longForm));
    }
}

TEST(TextConversionsNumbersToText, PointersAsSixteenUpperCaseHexDigits)
{
    EXPECT_EQ(CUtils::FromPointer(nullptr), "0000000000000000");
    // The last hex digit is F and the suffix is ull. The leading 00 shows that the text is padded
    // to sixteen digits.
    void* pointer = reinterpret_cast<void*>(uintptr_t(0x00ABCDEF0123456Full));
    EXPECT_EQ(CUtils::FromPointer(pointer), "00ABCDEF0123456F");
    EXPECT_EQ(CUtils::ToPointer(CUtils::FromPointer(pointer)), pointer);
    EXPECT_EQ(CUtils::ToPointer(WideAscii(CUtils::FromPointer(pointer))), pointer);

    int local = 0;
    EXPECT_EQ(CUtils::ToPointer(CUtils::FromPointer(&local)), &local);
    // Leading white space and lower case are accepted, and reading stops at the first character
    // that is not a hex digit. With no digits at all, or more than 64 bits, the result is null.
    EXPECT_EQ(CUtils::ToPointer("  \tabc"), reinterpret_cast<void*>(0xABC));
    EXPECT_EQ(CUtils::ToPointer("12zz"), reinterpret_cast<void*>(0x12));
    EXPECT_EQ(CUtils::ToPointer("xyz"), nullptr);
    EXPECT_EQ(CUtils::ToPointer(""), nullptr);
    EXPECT_EQ(CUtils::ToPointer("1FFFFFFFFFFFFFFFF"), nullptr); // more than 64 bits
}

// ---- Text to numbers ---------------------------------------------------------

TEST(TextConversionsTextToNumbers, ToDouble)
{
    struct Case {
        const char* text;
        bool commaAsPoint;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The number must reach the end of the text: leading white space is allowed, a trailing blank
    // is not. With the flag set a comma counts as a point, so "1.000,5" has two points and fails.
    // Overflow and underflow both give the default, not infinity or zero. In hex form the exponent
    // is a power of two: 0X1.8P1 is 1.5 * 2 = 3.
    const Case cases[] = {
        {"1,5", true, 1.5},
        {"1,5", false, kDefault},
        {"1.000,5", true, kDefault},
        {"1,5,5", true, kDefault},
        {"2.5", false, 2.5},
        {" \t\n2.5", false, 2.5},
        {"2.5 ", false, kDefault},
        {"", false, kDefault},
        {nullptr, false, kDefault},
        {"abc", false, kDefault},
        {"12abc", false, kDefault},
        {"+.5", false, 0.5},
        {"5.", false, 5.0},
        {".", false, kDefault},
        {"-", false, kDefault},
        {"--1", false, kDefault},
        {"+-1", false, kDefault},
        {"1e3", false, 1000.0},
        {"1E-2", false, 0.01},
        {"1e", false, kDefault},
        {"-inf", false, -inf},
        {"INFINITY", false, inf},
        {"0x1p4", false, 16.0},
        {"0X1.8P1", false, 3.0},
        {"-0x.8", false, -0.5},
        {"0x", false, kDefault},
        {"0xg", false, kDefault},
        {"1e999", false, kDefault},
        {"-1e999", false, kDefault},
        {"1e-999", false, kDefault},
    };
    for (const Case& c : cases) {
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(CUtils::ToDouble(c.text, c.commaAsPoint, kDefault), c.expected) << shown;
        // A std::string cannot be built from null, so the null wide pointer has a check of its own
        // after the loop.
        if (c.text != nullptr) {
            EXPECT_EQ(CUtils::ToDouble(WideAscii(c.text).c_str(), c.commaAsPoint, kDefault), c.expected) << shown;
        }
    }
    // NaN is not equal to itself, so these rows cannot stand in the table.
    EXPECT_TRUE(std::isnan(CUtils::ToDouble("nan", false, kDefault)));
    EXPECT_TRUE(std::isnan(CUtils::ToDouble("-NaN(123)", false, kDefault)));
    EXPECT_EQ(CUtils::ToDouble(static_cast<const wchar_t*>(nullptr), false, kDefault), kDefault);
}

TEST(TextConversionsTextToNumbers, ToLongLong)
{
    struct Case {
        const char* text;
        int base;
        long long expected;
    };
    const Case cases[] = {
        {"12px", 10, 12},
        {"px", 10, -1},
        {"12345678901234567890", 10, -1},
        {"ff", 16, 255},
        {"0xFF", 16, 255},
        {"0x1A", 0, 26},
        {"017", 0, 15},
        {"09", 0, 0},
        {"0x", 16, 0},
        {"0xg", 0, 0},
        {"  -42", 10, -42},
        {"+7", 10, 7},
        {"+", 10, -1},
        {"- 1", 10, -1},
        {"9223372036854775807", 10, LLONG_MAX},
        {"9223372036854775808", 10, -1},
        {"-9223372036854775808", 10, LLONG_MIN},
        {"-9223372036854775809", 10, -1},
        {"z", 36, 35},
        {"101", 2, 5},
        {"10", 1, -1},
        {"10", 37, -1},
        {"10", -2, -1},
        {"", 10, -1},
        {nullptr, 10, -1},
    };
    for (const Case& c : cases) {
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(CUtils::ToLongLong(c.text, c.base, -1), c.expected) << shown << " base " << c.base;
        if (c.text != nullptr) {
            EXPECT_EQ(CUtils::ToLongLong(WideAscii(c.text), c.base, -1), c.expected) << shown << " base " << c.base;
        }
    }
    // The wide form reads up to the first NUL, as a C string.
    EXPECT_EQ(CUtils::ToLongLong(std::wstring(L"1\0" L"2", 3), 10, -1), 1);
    // Nothing stands before the NUL, so the default is returned. The literal is in two pieces
    // because \02 would be read as one octal escape.
    EXPECT_EQ(CUtils::ToLongLong(std::wstring(L"\0" L"2", 2), 10, -1), -1);
}

TEST(TextConversionsTextToNumbers, ToRGB)
{
    struct Case {
        const char* text;
        int red, green, blue;
    };
    // The first of several parts is red and the last of up to three is blue, so "10,20" leaves
    // green at 0 and a lone number is blue. Fractions are cut towards zero: -12.7 gives -12.
    // Values are not limited to 0..255; those beyond int stop at its limits, and nan gives 0.
    const Case cases[] = {
        {"255,128,0", 255, 128, 0},
        {"1,2,3,4", 1, 2, 3},
        {"10,20", 10, 0, 20},
        {"128", 0, 0, 128},
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
        {"a,b,c", 0, 0, 0},
        {"-5,300,7", -5, 300, 7},
        {"12.7,-12.7,0.5", 12, -12, 0},
        {",,9", 0, 0, 9},
        {"1e20,nan,-1e20", INT_MAX, 0, INT_MIN},
    };
    for (const Case& c : cases) {
        StructRGB rgb = CUtils::ToRGB(c.text);
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(rgb.red, c.red) << shown;
        EXPECT_EQ(rgb.green, c.green) << shown;
        EXPECT_EQ(rgb.blue, c.blue) << shown;
    }
}

TEST(TextConversionsTextToNumbers, IsIntegerAndIsRealNumber)
{
    struct Case {
        const char* text;
        bool integer;
        bool real;
    };
    const Case cases[] = {
        {"-", true, false},
        {"+7", true, true},
        {"007", true, true},
        {"", false, false},
        {nullptr, false, false},
        {" 1", false, true},
        {"1 ", false, true},
        {"1.0", false, true},
        {"12abc", false, true},
        {"1e5", false, true},
        {"abc", false, false},
        {"1e999", false, false},
        {"+-1", false, false},
        {"0x1p", false, true},
    };
    for (const Case& c : cases) {
        const char* shown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(CUtils::IsIntegerNumber(c.text), c.integer) << shown;
        EXPECT_EQ(CUtils::IsRealNumber(c.text), c.real) << shown;
    }
}

TEST(TextConversionsTextToNumbers, CLocaleWhateverTheProcessLocaleIs)
{
    const char* candidates[] = {"de_DE.UTF-8", "cs_CZ.UTF-8", "de_DE.utf8", "cs_CZ.utf8", "fr_FR.UTF-8", "de_DE", "cs_CZ"};
    // Copied at once, since the setlocale calls below may overwrite the returned text.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* active = nullptr;
    for (const char* name : candidates)
        if ((active = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (active == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // The C functions follow setlocale and the streams follow std::locale, so both are switched.
    // Between here and the restore at the end only EXPECT is used: an ASSERT would return early
    // and leave the locale changed for later tests.
    std::locale previousGlobal = std::locale::global(std::locale(active));

    EXPECT_EQ(CUtils::FromDouble(1234.5), "1234.5");
    std::string text;
    EXPECT_EQ(CUtils::FromDouble(1234567.25, text), "1234567.25");
    EXPECT_EQ(CUtils::FromInt(1234567), "1234567");
    EXPECT_EQ(CUtils::ToDouble("1234.5", false, kDefault), 1234.5);
    EXPECT_EQ(CUtils::ToDouble("1234,5", false, kDefault), kDefault);
    // The comma is accepted because of the flag, not because of the locale; the line before
    // refuses the same text without it.
    EXPECT_EQ(CUtils::ToDouble("1234,5", true, kDefault), 1234.5);
    EXPECT_TRUE(CUtils::IsRealNumber("0.5"));
    EXPECT_EQ(CUtils::ToLongLong("1234567", 10, -1), 1234567);
    StructRGB rgb = CUtils::ToRGB("1.9,2.9,3.9");
    // The fractions are dropped, leaving 1 + 2 + 3.
    EXPECT_EQ(rgb.red + rgb.green + rgb.blue, 6);

    std::locale::global(previousGlobal);
    std::setlocale(LC_ALL, previous.c_str());
}

// ---- Hex text and bytes ------------------------------------------------------

TEST(TextConversionsHex, SingleDigits)
{
    const std::string digits = "0123456789ABCDEF";
    for (int value = 0; value < 16; ++value) {
        EXPECT_EQ(CUtils::HexFromSingleNumber(value), digits[value]);
        EXPECT_EQ(CUtils::ValFromSingleHexNumber(digits[value]), value);
        EXPECT_EQ(CUtils::ValFromSingleHexNumber(std::tolower(digits[value])), value);
    }
    for (int value : {16, 255, -1, INT_MIN})
        EXPECT_EQ(CUtils::HexFromSingleNumber(value), '\0') << value;
    // Most of these are the direct neighbours of the three digit ranges, such as '/' before '0'
    // and ':' after '9'. The last one would pass for '1' if the argument were cut to a byte.
    for (int character : {int('g'), int('G'), int('/'), int(':'), int('@'), int('`'), int(' '), 0, -1, 0x100 + '1'})
        EXPECT_EQ(CUtils::ValFromSingleHexNumber(character), -1) << character;
}

TEST(TextConversionsHex, TextAndBytes)
{
    struct Case {
        std::string hex;
        std::string bytes;
    };
    // The odd results match an invalid digit's -1 being combined by OR: "G1" is (-1 << 4) | 1,
    // whose low byte is F1, and "1G" is 0x10 | -1, whose low byte is FF. In "ABC" the terminator
    // is that invalid digit.
    const Case toBytes[] = {
        {"", ""},
        {"ABC", "\xAB\xFF"},  // odd length: the last digit pairs with the terminator
        {"aBcD", "\xAB\xCD"},
        {"G1", "\xF1"},       // invalid first digit
        {"1G", "\xFF"},       // invalid second digit
        {"zz", "\xFF"},
        {"00", std::string(1, '\0')},
    };
    for (const Case& c : toBytes)
        EXPECT_EQ(CUtils::StringToBytes(c.hex), c.bytes) << c.hex;

    EXPECT_EQ(CUtils::StringToHex("\xAB\xFF"), "ABFF");
    EXPECT_EQ(CUtils::StringToHex(std::string("\0\x01\x7F\x80", 4)), "00017F80");
    EXPECT_EQ(CUtils::StringToHex(""), "");
    // All 256 values go both ways, so NUL and the bytes that are negative as char are covered.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(CUtils::StringToBytes(CUtils::StringToHex(all)), all);
}

TEST(TextConversionsHex, SerializeValueLittleEndian)
{
    // The second argument counts bytes, each written as two digits with the lowest byte first.
    // Zero or a negative count gives an empty text.
    EXPECT_EQ(CUtils::SerializeValueLittleEndian(0x1234, 4), "34120000");
    EXPECT_EQ(CUtils::SerializeValueLittleEndian(0x1234, 1), "34");
    EXPECT_EQ(CUtils::SerializeValueLittleEndian(0x1234, 0), "");
    EXPECT_EQ(CUtils::SerializeValueLittleEndian(0x1234, -3), "");
    EXPECT_EQ(CUtils::SerializeValueLittleEndian(0x0102030405060708ull, 8), "0807060504030201");
    // Bytes past the eighth are written as 00. They need separate care, since shifting a 64-bit
    // value by 64 or more is undefined.
    EXPECT_EQ(CUtils::SerializeValueLittleEndian(0xFFFFFFFFFFFFFFFFull, 10), "FFFFFFFFFFFFFFFF0000");
}

// ---- Fixed byte order --------------------------------------------------------

TEST(TextConversionsByteOrder, ReadersAndWriters)
{
    const unsigned char ascending[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char descending[] = {4, 3, 2, 1};
    EXPECT_EQ(CUtils::GetLittleEndian32(ascending), CUtils::GetBigEndian32(descending));
    EXPECT_EQ(CUtils::GetLittleEndian16(ascending), 0x0201u);
    EXPECT_EQ(CUtils::GetLittleEndian32(ascending), 0x04030201u);
    EXPECT_EQ(CUtils::GetLittleEndian64(ascending), 0x0807060504030201ull);
    EXPECT_EQ(CUtils::GetBigEndian32(ascending), 0x01020304u);

    // Every byte here has its top bit set, so a byte widened as a signed value would fill the
    // higher bits with ones and spoil the result.
    const unsigned char high[] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8};
    EXPECT_EQ(CUtils::GetLittleEndian16(high), 0xFEFFu);
    EXPECT_EQ(CUtils::GetLittleEndian32(high), 0xFCFDFEFFu);
    EXPECT_EQ(CUtils::GetLittleEndian64(high), 0xF8F9FAFBFCFDFEFFull);
    EXPECT_EQ(CUtils::GetBigEndian32(high), 0xFFFEFDFCu);

    unsigned char buffer[8] = {};
    // The same buffer serves all writers, each starting at its beginning, so each check compares
    // only the bytes that were just written.
    CUtils::PutLittleEndian16(buffer, 0xFEFF);
    EXPECT_EQ(CUtils::GetLittleEndian16(buffer), 0xFEFFu);
    CUtils::PutLittleEndian32(buffer, 0xFCFDFEFFu);
    EXPECT_EQ(0, std::memcmp(buffer, high, 4));
    CUtils::PutLittleEndian64(buffer, 0xF8F9FAFBFCFDFEFFull);
    EXPECT_EQ(0, std::memcmp(buffer, high, 8));
    CUtils::PutBigEndian32(buffer, 0x01020304u);
    EXPECT_EQ(0, std::memcmp(buffer, ascending, 4));
    CUtils::PutBigEndian64(buffer, 0x0102030405060708ull);
    EXPECT_EQ(0, std::memcmp(buffer, ascending, 8));
}

TEST(TextConversionsByteOrder, NullBuffersReadZeroAndAreNotWritten)
{
    EXPECT_EQ(CUtils::GetLittleEndian16(nullptr), 0u);
    EXPECT_EQ(CUtils::GetLittleEndian32(nullptr), 0u);
    EXPECT_EQ(CUtils::GetLittleEndian64(nullptr), 0u);
    EXPECT_EQ(CUtils::GetBigEndian32(nullptr), 0u);
    // There is no result to check for the writers; the test passes if these calls return without
    // touching the null address.
    CUtils::PutLittleEndian16(nullptr, 1);
    CUtils::PutLittleEndian32(nullptr, 1);
    CUtils::PutLittleEndian64(nullptr, 1);
    CUtils::PutBigEndian32(nullptr, 1);
    CUtils::PutBigEndian64(nullptr, 1);
}

// ---- Base64 ------------------------------------------------------------------

TEST(TextConversionsBase64, StandardVectorsBothWays)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The first seven rows cover each remainder of the length by three, and with it two, one or no
    // '='. The last row splits into the values 62, 63, 62, 63 and so uses both non-alphanumeric
    // characters.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtils::Base64Encode(c.bytes), c.text);
        // This overload takes its length from the caller and needs no terminator.
        EXPECT_EQ(CUtils::Base64Encode(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                      static_cast<unsigned int>(c.bytes.size())),
            c.text);
        EXPECT_EQ(CUtils::Base64Decode(c.text), c.bytes) << c.text;
    }
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(CUtils::Base64Decode(CUtils::Base64Encode(all)), all);
}

TEST(TextConversionsBase64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    // What was decoded before the stop is kept. Two final characters carry 12 bits, enough for one
    // byte, and three carry 18, enough for two. A single one has only 6 bits, so it gives nothing.
    // Bytes above 0x7F stop decoding like any other foreign character.
    const Case cases[] = {
        {"Zm9v\nYmFy", "foo"},     // a line break ends decoding
        {"Zm9v YmFy", "foo"},
        {"Zg==Zm9v", "f"},         // '=' ends decoding
        {"Zm9vY", "foo"},          // a final single character gives nothing
        {"Zm9vYg", "foob"},        // unpadded final groups
        {"Zm9vYmE", "fooba"},
        {"*Zm9v", ""},
        {"Zm\xC3\xA9", "f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUtils::Base64Decode(c.text), c.bytes) << c.text;
}
