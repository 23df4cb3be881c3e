/*
 * Checks the naming of code pages and the conversion of text between bytes and wide characters.
 * Tests that touch the ANSI code page use a fixture, since the setting and the environment
 * variable behind it belong to the whole process; the conversion tests name their code page and
 * run without it. Conversions return an optional, so a code page that cannot be used is told apart
 * from an empty text. Most cases sit in tables whose loops stream the code page into the failure
 * message.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/CodePage.h"

namespace {

// Clears the setting and the environment variable of the ANSI code page for one
// test and puts the environment variable back afterwards.
class AnsiCodePageSetting : public testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string before unsetenv, which may invalidate the pointer
        // getenv returned.
        if (const char* value = std::getenv("KORVEX_ANSI_CODEPAGE"))
            m_environment = value;
        unsetenv("KORVEX_ANSI_CODEPAGE");
        Platform::SetAnsiCodePage("");
    }
    void TearDown() override
    {
        Platform::SetAnsiCodePage("");
        if (m_environment)
            setenv("KORVEX_ANSI_CODEPAGE", m_environment->c_str(), 1);
        else
            unsetenv("KORVEX_ANSI_CODEPAGE");
    }

private:
    // No value means the variable was not set at all, so TearDown removes it instead of leaving it
    // set but empty.
    std::optional<std::string> m_environment;
};

std::string AllBytes()
{
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

} // namespace

TEST_F(AnsiCodePageSetting, DefaultEnvironmentAndSetting)
{
    // With neither a setting nor a variable, the built-in default applies. The steps below change
    // the variable between calls, so its value must be read anew and not remembered from the first
    // call.
    EXPECT_EQ(Platform::AnsiCodePage(), "WINDOWS-1250");
    setenv("KORVEX_ANSI_CODEPAGE", "CP852", 1);
    EXPECT_EQ(Platform::AnsiCodePage(), "CP852");
    // A bare number is accepted too and comes back as a full name: 1252 gives WINDOWS-1252.
    setenv("KORVEX_ANSI_CODEPAGE", "1252", 1);
    EXPECT_EQ(Platform::AnsiCodePage(), "WINDOWS-1252");
    // The setting wins over the environment; clearing it returns to the environment.
    Platform::SetAnsiCodePage("ISO-8859-2");
    EXPECT_EQ(Platform::AnsiCodePage(), "ISO-8859-2");
    Platform::SetAnsiCodePage("");
    EXPECT_EQ(Platform::AnsiCodePage(), "WINDOWS-1252");
    // A variable that is set but empty counts as none, so the default returns.
    setenv("KORVEX_ANSI_CODEPAGE", "", 1);
    EXPECT_EQ(Platform::AnsiCodePage(), "WINDOWS-1250");
}

TEST_F(AnsiCodePageSetting, AValueThatNamesNoCodePageIsIgnored)
{
    // Such a value left every text of code page 0 empty.
    for (const char* value : {"NO-SUCH-CODEPAGE", "99999"}) {
        setenv("KORVEX_ANSI_CODEPAGE", value, 1);
        EXPECT_EQ(Platform::AnsiCodePage(), "WINDOWS-1250") << value;
        // Code page 0 stands for the ANSI code page, so the fallback must also reach conversions:
        // byte E8 is U+010D in WINDOWS-1250.
        EXPECT_EQ(Platform::CodePageToWide("\xe8", Platform::CodePageName(0)), std::wstring(L"\x010d")) << value;
    }
}

TEST_F(AnsiCodePageSetting, CodePageNumbersToNames)
{
    // A setting other than the default shows that number 0 follows the setting; with WINDOWS-1250
    // the first case could not tell the two apart.
    Platform::SetAnsiCodePage("WINDOWS-1252");
    struct Case {
        int codePage;
        std::string name;
    };
    const Case cases[] = {
        {0, "WINDOWS-1252"},
        {1250, "WINDOWS-1250"},
        {1252, "WINDOWS-1252"},
        {852, "CP852"},
        {437, "CP437"},
        {65001, "UTF-8"},
        {28592, "ISO-8859-2"},
        {28605, "ISO-8859-15"},
        {20127, "ANSI_X3.4-1968"},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::CodePageName(c.codePage), c.name) << c.codePage;
}

TEST(CodePage, BytesToWide)
{
    struct Case {
        std::string codePage;
        std::string bytes;
        std::wstring wide;
    };
    // Bytes a single-byte code page leaves undefined become the character of the same number, as
    // 81 becomes U+0081. Texts with a zero byte carry their length, since a literal would end at
    // it. Literals such as "a\xFF" "b" are split because b is a hex digit and would be read as
    // part of the escape.
    const Case cases[] = {
        {"WINDOWS-1250", "\x9A\x8A\xE8\x80", L"\u0161\u0160\u010D\u20AC"},
        {"WINDOWS-1250", "\x81\x83\x88\x90\x98", L"\u0081\u0083\u0088\u0090\u0098"}, // undefined bytes
        {"WINDOWS-1252", "\x80\x81\xB1", L"\u20AC\u0081\u00B1"},
        {"windows-1252", "\x9A", L"\u0161"},
        {"CP852", "\xB1\xA7", L"\u2592\u017E"},
        {"ISO-8859-2", "\xB1\xA9\x80", L"\u0105\u0160\u0080"},
        {"WINDOWS-1250", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"UTF-8", "\xC5\xBE", L"\u017E"},
        {"UTF-8", "a\xFF" "b", L"a\uFFFD" L"b"},      // invalid byte
        {"UTF-8", "a\xC5", L"a\uFFFD"},               // cut short at the end
        {"UTF-8", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"UTF-8", "\xF4\x90\x80\x80", L"\uFFFD"},       // beyond U+10FFFF
        {"CP932", "\x8A\xBF" "a", L"\u6F22" L"a"},     // multi-byte code page
        {"WINDOWS-1250", "", L""},
    };
    for (const Case& c : cases) {
        auto wide = Platform::CodePageToWide(c.bytes, c.codePage);
        // An assertion that ends the test, because the next line dereferences the optional.
        ASSERT_TRUE(wide.has_value()) << c.codePage;
        EXPECT_EQ(*wide, c.wide) << c.codePage << " " << c.bytes;
    }
}

TEST(CodePage, WideToBytes)
{
    struct Case {
        std::string codePage;
        std::wstring wide;
        std::string bytes;
    };
    // A character the code page lacks becomes one question mark, also beyond U+FFFF, as wchar_t
    // holds a whole code point here. Lone surrogates and values past U+10FFFF are treated alike,
    // even for UTF-8. In the UTF-7 case 017E splits into the six-bit groups 0, 23 and 56, written
    // A, X and 4 between the shift characters.
    const Case cases[] = {
        {"WINDOWS-1250", L"\u0161\u0160\u010D\u20AC", "\x9A\x8A\xE8\x80"},
        {"WINDOWS-1250", L"\u0081\u0098", "\x81\x98"},           // undefined bytes come back
        {"WINDOWS-1250", L"a\u6F22\U0001F600b", "a??b"},          // no such character
        {"WINDOWS-1252", L"\u0105", "?"},
        {"WINDOWS-1250", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
        {"CP852", L"\u2592", "\xB1"},
        {"UTF-8", L"\u017E", "\xC5\xBE"},
        {"UTF-8", std::wstring{L'a', wchar_t(0xD800), L'b'}, "a?b"},
        {"UTF-8", std::wstring{wchar_t(0x110000), wchar_t(-1)}, "??"},
        {"WINDOWS-1250", std::wstring{wchar_t(0xDC00), wchar_t(0x110000)}, "??"},
        {"CP932", L"\u6F22\U0001F600", "\x8A\xBF?"},
        {"UTF-7", L"\u017E", "+AX4-"},                          // the closing shift is written
        {"WINDOWS-1250", L"", ""},
    };
    for (const Case& c : cases) {
        auto bytes = Platform::WideToCodePage(c.wide, c.codePage);
        ASSERT_TRUE(bytes.has_value()) << c.codePage;
        EXPECT_EQ(*bytes, c.bytes) << c.codePage;
    }
}

TEST(CodePage, SingleByteCodePagesRoundTripEveryByte)
{
    const std::string all = AllBytes();
    for (const char* codePage : {"WINDOWS-1250", "WINDOWS-1252", "CP852", "ISO-8859-2", "WINDOWS-1251"}) {
        auto wide = Platform::CodePageToWide(all, codePage);
        ASSERT_TRUE(wide.has_value()) << codePage;
        // One wide character per byte; a converter that dropped or merged undefined bytes would
        // show here.
        ASSERT_EQ(wide->size(), all.size()) << codePage;
        EXPECT_EQ(Platform::WideToCodePage(*wide, codePage), all) << codePage;
    }
}

TEST(CodePage, LongTextThroughAMultiByteCodePage)
{
    // Longer than one conversion chunk, with invalid bytes spread over it.
    std::string bytes;
    std::wstring wide;
    // 429 of the 3000 steps add one invalid byte and the others a two-byte character, 5571 bytes
    // in all. Seven steps take 13 bytes, an odd number, so the characters fall on even and odd
    // offsets in turn and can straddle a chunk's end.
    for (int i = 0; i < 3000; ++i) {
        bytes += i % 7 == 0 ? "\xFF" : "\xC5\xA1";
        wide += i % 7 == 0 ? L'\uFFFD' : L'\u0161';
    }
    EXPECT_EQ(Platform::CodePageToWide(bytes, "UTF-8"), wide);
}

// Converters are kept open between conversions: one that a conversion left inside
// a shift sequence (a text cut short) must start the next conversion afresh, and
// conversions on several threads at once must not share one.
TEST(CodePage, ConvertersKeptOpenStartEveryConversionAfresh)
{
    const std::wstring japanese = L"\u65E5\u672C\u8A9E a";
    const std::optional<std::string> encoded = Platform::WideToCodePage(japanese, "ISO-2022-JP");
    ASSERT_TRUE(encoded.has_value());
    const std::string cut = encoded->substr(0, 4); // the escape into the two-byte set and half a character
    for (int round = 0; round < 3; ++round) {
        // The result does not matter; the call is there to leave the converter in the middle of a
        // shifted text.
        Platform::CodePageToWide(cut, "ISO-2022-JP");
        EXPECT_EQ(Platform::CodePageToWide(*encoded, "ISO-2022-JP"), japanese) << round;
        // Plain ASCII is the sharpest check: a converter still in the two-byte set would read
        // these letters in pairs.
        EXPECT_EQ(Platform::CodePageToWide("plain", "ISO-2022-JP"), L"plain") << round;
        EXPECT_EQ(Platform::WideToCodePage(japanese, "ISO-2022-JP"), encoded) << round;
    }

    const std::string shiftJis = "\x93\xFA\x96\x7B\x8C\xEA";
    const std::wstring expected = L"\u65E5\u672C\u8A9E";
    std::vector<std::thread> threads;
    // The threads count mismatches here, and the one assertion runs after they have been joined.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (Platform::CodePageToWide(shiftJis, "CP932") != expected
                    || Platform::WideToCodePage(expected, "CP932") != shiftJis)
                    ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CodePage, UnknownCodePages)
{
    // The unknown number goes through CodePageName first, so whatever name that returns must be
    // refused by both directions as well.
    for (const std::string& codePage : {std::string("NO-SUCH-CODE-PAGE"), Platform::CodePageName(99999), std::string()}) {
        EXPECT_FALSE(Platform::CodePageToWide("abc", codePage).has_value()) << codePage;
        EXPECT_FALSE(Platform::WideToCodePage(L"abc", codePage).has_value()) << codePage;
    }
}
