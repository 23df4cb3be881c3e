/*
 * Checks the text, hash, id, random, command line, line reading and clock helpers of CUtils by
 * calling them and comparing with fixed expectations. Most tests walk a table of small cases, and
 * many feed the same UTF-8 row to the narrow form and, through StringUTF8ToWstring, to the wide
 * form, so one table holds both to the same rules or shows where they differ. The tests share no
 * mutable state and can run in any order; the only common pieces are the SplitCase row, the id
 * layout check and the LineBuffer used by the line readers. Within a test the order of calls can
 * matter, above all for the line readers, which carry a cursor or stream from call to call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Library/utils.h"

using Strings = std::vector<std::string>;
using WStrings = std::vector<std::wstring>;

// ---------------------------------------------------------------------------
// Case and trimming

TEST(TextUtilsCase, OnlyAsciiLettersChangeCase)
{
    // '@' and '[' sit directly beside 'A' to 'Z' in ASCII, so they catch a range test that is off
    // by one; the backtick and '{' do the same for 'a' to 'z' below. The two bytes of É must come
    // through untouched, since changing one of them would yield another character or broken UTF-8.
    EXPECT_EQ(CUtils::ToLowerCase(std::string("AbC-Z@[\xC3\x89")), "abc-z@[\xC3\x89");
    EXPECT_EQ(CUtils::ToUpperCase(std::string("aBc-z`{\xC3\xA9")), "ABC-Z`{\xC3\xA9");
    EXPECT_EQ(CUtils::ToLowerCase(std::wstring(L"ŘÍZ Abc")), L"ŘÍz abc");
    EXPECT_EQ(CUtils::ToUpperCase(std::wstring(L"řízek abc")), L"říZEK ABC");
}

TEST(TextUtilsTrim, RemovesOnlyCharactersOfTheSetAtBothEnds)
{
    struct Case {
        std::string text, set, expected;
    };
    // The set is a list of single characters, not a word to match: "xxyxx" with "x" leaves "y",
    // and the inner blanks of "a b" stay. A text made only of set characters becomes empty, and an
    // empty set removes nothing.
    const Case cases[] = {
        {"  a b  ", " ", "a b"},
        {"\r\n\tx\t\r\n", " \r\n\t", "x"},
        {"xxyxx", "x", "y"},
        {"    ", " ", ""},
        {"", " ", ""},
        {"abc", "", "abc"},
        {" a ", "\t", " a "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CUtils::Trim(c.text, c.set), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(CUtils::Trim(std::string_view(c.text), std::string_view(c.set)), c.expected);
        // The wide form gets the same row converted, so it must agree with the narrow one on each
        // case.
        EXPECT_EQ(CUtils::Trim(CUtils::StringUTF8ToWstring(c.text), CUtils::StringUTF8ToWstring(c.set)),
            CUtils::StringUTF8ToWstring(c.expected));
    }
}

// Callers of the string forms pass literals and strings in every mix; each call
// must compile and answer a copy (a view of a temporary string would dangle).
TEST(TextUtilsTrim, StringFormsTakeLiteralsAndStringsInEveryMix)
{
    const std::string text = "xxhixx";
    const std::string set = "x";
    const std::wstring wideText = L"xxhixx";
    const std::wstring wideSet = L"x";
    // The return type is fixed at compile time because an equality check alone would also pass for
    // a view, even one that outlives the string it points into.
    static_assert(std::is_same_v<decltype(CUtils::Trim("xxhixx", "x")), std::string>);
    static_assert(std::is_same_v<decltype(CUtils::Trim(text, "x")), std::string>);
    static_assert(std::is_same_v<decltype(CUtils::Trim("xxhixx", set)), std::string>);
    static_assert(std::is_same_v<decltype(CUtils::Trim(L"xxhixx", L"x")), std::wstring>);
    EXPECT_EQ(CUtils::Trim("xxhixx", "x"), "hi");
    EXPECT_EQ(CUtils::Trim(text, "x"), "hi");
    EXPECT_EQ(CUtils::Trim("xxhixx", set), "hi");
    EXPECT_EQ(CUtils::Trim(text, set), "hi");
    EXPECT_EQ(CUtils::Trim(std::string("xxhixx"), std::string("x")), "hi");
    EXPECT_EQ(CUtils::Trim(L"xxhixx", L"x"), L"hi");
    EXPECT_EQ(CUtils::Trim(wideText, L"x"), L"hi");
    EXPECT_EQ(CUtils::Trim(L"xxhixx", wideSet), L"hi");
    EXPECT_EQ(CUtils::Trim(wideText, wideSet), L"hi");

    static_assert(std::is_same_v<decltype(CUtils::RemoveQuotes("\"abc\"", '"')), std::string>);
    EXPECT_EQ(CUtils::RemoveQuotes("\"abc\"", '"'), "abc");
    // The wide text is paired with a narrow quote character here, so that mix must keep compiling
    // as well.
    EXPECT_EQ(CUtils::RemoveQuotes(L"\"abc\"", '"'), L"abc");
}

TEST(TextUtilsTrim, RemoveTrailingWhiteSpacesKeepsCarriageReturns)
{
    // Despite the name, both ends are trimmed. The characters removed are blank, tab and line
    // feed; a carriage return also stops the trimming, so in "\r abc" the blank behind it stays
    // too.
    EXPECT_EQ(CUtils::RemoveTrailingWhiteSpaces(L" \t\nabc \n\t "), L"abc");
    EXPECT_EQ(CUtils::RemoveTrailingWhiteSpaces(L"abc\r"), L"abc\r");
    EXPECT_EQ(CUtils::RemoveTrailingWhiteSpaces(L"\r abc"), L"\r abc");
    EXPECT_EQ(CUtils::RemoveTrailingWhiteSpaces(L" \t \n"), L"");
    EXPECT_EQ(CUtils::RemoveTrailingWhiteSpaces(L""), L"");
}

// ---------------------------------------------------------------------------
// Split

struct SplitCase {
    std::string text;
    bool skipEmpty;
    bool trimItems;
    // Both columns are written in UTF-8; the test converts the wide one before comparing. They
    // differ only where the two forms treat the text differently.
    Strings narrow;
    Strings wide; // same items expected from the wide form
};

TEST(TextUtilsSplit, NarrowAndWideFormsCutLikeALineReader)
{
    // A separator ends an item, as a line feed ends a line: "a,b," has two items, "," has one
    // empty item and the empty text has none. Trimming comes before the empty test, so in "a, ,b"
    // the item " " becomes "" and is dropped when skipEmpty is set. For "a,b,\n" with trimming and
    // empties kept, the narrow form cuts first and turns "\n" into a third, empty item, while the
    // wide form first shortens the text to "a,b," and finds two.
    const SplitCase cases[] = {
        {"a,,b", false, false, {"a", "", "b"}, {"a", "", "b"}},
        {"a,,b", true, false, {"a", "b"}, {"a", "b"}},
        {"a,b,", false, false, {"a", "b"}, {"a", "b"}},
        {"", false, false, {}, {}},
        {",", false, false, {""}, {""}},
        {",a", false, false, {"", "a"}, {"", "a"}},
        {" a , b ", false, true, {"a", "b"}, {"a", "b"}},
        {" a , b ", false, false, {" a ", " b "}, {" a ", " b "}},
        {"a, ,b", true, true, {"a", "b"}, {"a", "b"}},
        {"a, ,b", false, true, {"a", "", "b"}, {"a", "", "b"}},
        // The wide form trims the whole text first: no trailing empty item.
        {"a,b,\n", false, true, {"a", "b", ""}, {"a", "b"}},
        {"a,b,\n", true, true, {"a", "b"}, {"a", "b"}},
        {"a,b,\n", false, false, {"a", "b", "\n"}, {"a", "b", "\n"}},
        {"\xC5\x99,\xC3\xAD", false, false, {"\xC5\x99", "\xC3\xAD"}, {"\xC5\x99", "\xC3\xAD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" skip " + std::to_string(c.skipEmpty) + " trim " + std::to_string(c.trimItems));
        EXPECT_EQ(CUtils::Split(c.text, ',', c.skipEmpty, c.trimItems), c.narrow);
        WStrings wideExpected;
        for (const auto& item : c.wide)
            wideExpected.push_back(CUtils::StringUTF8ToWstring(item));
        EXPECT_EQ(CUtils::Split(CUtils::StringUTF8ToWstring(c.text), L',', c.skipEmpty, c.trimItems), wideExpected);
    }
}

// ---------------------------------------------------------------------------
// Replace

TEST(TextUtilsReplace, ReplacesWithoutOverlapOrRescanning)
{
    struct Case {
        std::string text, from, to, expected;
        int count;
    };
    // The search goes on behind each match, from left to right: in "aaa" the match at 0 takes two
    // characters, the single 'a' left cannot match, and the result is "ba" with count 1. An empty
    // search text must change nothing and count 0, since it would otherwise match at each position
    // without end.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba", 1},
        {"aaaa", "aa", "b", "bb", 2},
        {"abc", "", "x", "abc", 0},
        {"abc", "x", "y", "abc", 0},
        {"a.b.c", ".", "..", "a..b..c", 2},    // inserted text is not searched again
        {"abab", "ab", "", "", 2},
        {"xax", "x", "xx", "xxaxx", 2},
        {"", "a", "b", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.from + " -> " + c.to);
        // ReplaceAllSubstrings edits its argument and returns the number of replacements, so it
        // works on a copy; ReplaceAll below takes the untouched row and returns the result.
        std::string narrow = c.text;
        EXPECT_EQ(CUtils::ReplaceAllSubstrings(narrow, c.from, c.to), c.count);
        EXPECT_EQ(narrow, c.expected);
        EXPECT_EQ(CUtils::ReplaceAll(c.text, c.from, c.to), c.expected);

        std::wstring wide = CUtils::StringUTF8ToWstring(c.text);
        EXPECT_EQ(CUtils::ReplaceAllSubstrings(wide, CUtils::StringUTF8ToWstring(c.from), CUtils::StringUTF8ToWstring(c.to)),
            c.count);
        EXPECT_EQ(wide, CUtils::StringUTF8ToWstring(c.expected));
    }
}

// ---------------------------------------------------------------------------
// Quotes and JSON escaping

TEST(TextUtilsQuotes, QuoteWrapsTheText)
{
    EXPECT_EQ(CUtils::Quote(std::string("a b"), '"'), "\"a b\"");
    EXPECT_EQ(CUtils::Quote(std::string(), '\''), "''");
    EXPECT_EQ(CUtils::Quote(std::wstring(L"ř"), '"'), L"\"ř\"");
}

TEST(TextUtilsQuotes, NarrowAndWideFormsRemoveQuotesDifferently)
{
    struct Case {
        std::string text, narrow, wide;
    };
    // The narrow form strips a quote from either end on its own, so "\"abc" loses its single
    // quote. The wide form strips only a pair and leaves that text as it is. A text that is just
    // one quote is kept by both, because the same character cannot serve as opening and closing
    // quote.
    const Case cases[] = {
        {"\"abc\"", "abc", "abc"},
        {"\"abc", "abc", "\"abc"},
        {"abc\"", "abc", "abc\""},
        {"\"", "\"", "\""},
        {"\"\"", "", ""},
        {"abc", "abc", "abc"},
        {"", "", ""},
        {"'a'", "'a'", "'a'"}, // another quote character is left alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CUtils::RemoveQuotes(c.text, '"'), c.narrow);
        EXPECT_EQ(CUtils::RemoveQuotes(std::string_view(c.text), '"'), c.narrow);
        EXPECT_EQ(CUtils::RemoveQuotes(CUtils::StringUTF8ToWstring(c.text), '"'), CUtils::StringUTF8ToWstring(c.wide));
    }
}

TEST(TextUtilsJson, EscapesBackslashQuoteAndEveryControlCharacter)
{
    EXPECT_EQ(CUtils::JsonEscape("a\\b\"c"), "a\\\\b\\\"c");
    EXPECT_EQ(CUtils::JsonEscape("l1\nl2\r\t\b\f"), "l1\\nl2\\r\\t\\b\\f");
    // The length is passed explicitly because the text starts with a NUL; built from the bare
    // literal, the string would be empty and the check would test nothing.
    EXPECT_EQ(CUtils::JsonEscape(std::string("\x00\x01\x1f", 3)), "\\u0000\\u0001\\u001f");
    // Printable ASCII, DEL and UTF-8 sequences pass unchanged.
    EXPECT_EQ(CUtils::JsonEscape("/ \x7f \xC5\x99"), "/ \x7f \xC5\x99");
    EXPECT_EQ(CUtils::JsonEscape(""), "");
}

TEST(TextUtilsEscape, ControlCharactersCannotBreakALine)
{
    struct Case {
        std::string text;
        bool keepLineBreaks;
        std::string escaped;
    };
    // A tab passes unchanged, while other control characters become visible escapes. With
    // keepLineBreaks a line feed stays and a tab is put behind it when more text follows on that
    // line, so a continuation line cannot be taken for a new one. In "a\nb\n\n" only the first
    // line feed gets the tab: the second is followed by another line feed and the third by the
    // end. A carriage return is escaped in both modes.
    const Case cases[] = {
        {"plain \xC5\x99 text\t", false, "plain \xC5\x99 text\t"},
        {"a\r\nb", false, "a\\r\\nb"},
        {"a\r\nb", true, "a\\r\n\tb"},
        {"a\nb\n\n", true, "a\n\tb\n\n"},
        {"a\nb\n", false, "a\\nb\\n"},
        {std::string("\x00\x1b\x7f", 3), true, "\\x00\\x1b\\x7f"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CUtils::EscapeControlCharacters(c.text, c.keepLineBreaks), c.escaped);
        EXPECT_EQ(CUtils::EscapeControlCharacters(CUtils::StringUTF8ToWstring(c.text), c.keepLineBreaks),
            CUtils::StringUTF8ToWstring(c.escaped));
    }
}

// ---------------------------------------------------------------------------
// Comparison and character tests

TEST(TextUtilsCompare, StringsEqualsCaseInsensitiveFoldsOnlyAscii)
{
    struct Case {
        std::string a, b;
        bool equal;
    };
    // '[' and '{', like '@' and the backtick, lie 0x20 apart, the same distance as between upper
    // and lower case letters. A comparison that merely masks that bit would call them equal, so
    // these rows must stay false.
    const Case cases[] = {
        {"Content-Type", "content-TYPE", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"\xC5\x98", "\xC5\x99", false}, // Ř and ř differ only in a non-ASCII case
        {"[", "{", false},               // 0x5B and 0x7B are not a letter pair
        {"@", "`", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(CUtils::StringsEqualsCaseInsensitive(c.a, c.b), c.equal);
        // The pointer form is checked against the same rows; none of them holds an inner NUL,
        // which would cut the text short here.
        EXPECT_EQ(CUtils::StringsEqualsCaseInsensitive(c.a.c_str(), c.b.c_str()), c.equal);
        EXPECT_EQ(CUtils::StringsEqualsCaseInsensitive(CUtils::StringUTF8ToWstring(c.a), CUtils::StringUTF8ToWstring(c.b)),
            c.equal);
    }
}

TEST(TextUtilsCompare, BlankCharsAreBlankTabAndLineFeed)
{
    for (wchar_t c : {L' ', L'\t', L'\n'})
        EXPECT_TRUE(CUtils::IsBlankChar(c)) << int(c);
    // Carriage return is not blank, in line with RemoveTrailingWhiteSpaces, which keeps it. The
    // NUL must be refused too, so that a loop skipping blanks stops at the end of a string.
    for (wchar_t c : {L'\r', L'\v', L'\f', L'a', L'\0', wchar_t(0xA0)})
        EXPECT_FALSE(CUtils::IsBlankChar(c)) << int(c);
}

// ---------------------------------------------------------------------------
// Hashes: Java's String.hashCode, h = 31 * h + unit over UTF-16 units

TEST(TextUtilsHash, WideHashEqualsJavaStringHashCode)
{
    struct Case {
        const wchar_t* text;
        unsigned int expected;
    };
    // The sum wraps modulo 2^32. "Aa" gives 65 * 31 + 97 = 2112 and "BB" gives 66 * 31 + 66 =
    // 2112, so equal hashes do not prove equal texts. On Linux a wchar_t holds a whole code point,
    // so characters above U+FFFF must be split first: 55357 * 31 + 56832 = 1772899 for the emoji.
    // Adding the code point as one unit would give a different value from Java.
    const Case cases[] = {
        {L"", 0u},
        {L"hello", 99162322u},
        {L"Hello, World!", 1498789909u},
        {L"Aa", 2112u},
        {L"BB", 2112u},
        {L"polygenelubricants", 2147483648u}, // Integer.MIN_VALUE as unsigned
        {L"Jiří", 2316371u},
        {L"\U0001F600", 1772899u},            // hashed as its surrogate pair D83D DE00
        {L"a\U0001F600b", 57849694u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUtils::JavaHash(c.text), c.expected) << CUtils::WstringToStringUTF8(c.text);
    // The cast selects the wide form; a null text hashes like an empty one.
    EXPECT_EQ(CUtils::JavaHash(static_cast<const wchar_t*>(nullptr)), 0u);
}

TEST(TextUtilsHash, NarrowHashTakesBytesAsSigned)
{
    // Narrow and wide hashes agree for pure ASCII only. Beyond it the narrow form adds UTF-8 bytes
    // and the wide form UTF-16 units, so the two must not be mixed as keys for the same text. For
    // é the narrow result is 2^32 - 1978 = 4294965318, while the wide one is the single unit 233.
    EXPECT_EQ(CUtils::JavaHash(""), 0u);
    EXPECT_EQ(CUtils::JavaHash("hello"), 99162322u);
    EXPECT_EQ(CUtils::JavaHash("Hello, World!"), 1498789909u);
    // é is C3 A9 in UTF-8: -61 * 31 + -87 = -1978.
    EXPECT_EQ(CUtils::JavaHash("\xC3\xA9"), 4294965318u);
    EXPECT_EQ(CUtils::JavaHash(L"é"), 233u);
    EXPECT_EQ(CUtils::JavaHash("Ji\xC5\x99\xC3\xAD"), 2213668253u);
}

TEST(TextUtilsHash, LowerCaseHashLowersOnlyAscii)
{
    EXPECT_EQ(CUtils::JavaHashLowerCase(L"HeLLo"), 99162322u);
    // The expectation is the plain hash of the text lowered by hand: 'J' and 'I' change and the
    // accented letters stay. Ř is not lowered, so its hash must differ from that of ř.
    EXPECT_EQ(CUtils::JavaHashLowerCase(L"JIří"), CUtils::JavaHash(L"jiří"));
    EXPECT_NE(CUtils::JavaHashLowerCase(L"Ř"), CUtils::JavaHash(L"ř"));
    EXPECT_EQ(CUtils::JavaHashLowerCase(L"\U0001F600"), 1772899u);
    EXPECT_EQ(CUtils::JavaHashLowerCase(nullptr), 0u);
}

// ---------------------------------------------------------------------------
// Names and patterns

TEST(TextUtilsNames, RemoveStringDiacriticsEncodesUtf16Units)
{
    struct Case {
        std::wstring text, expected;
    };
    // Blank, digits and the range 'A' to 'z' are kept; other units become "Ux" and their decimal
    // value, so ř (U+0159) turns into Ux345. The number has no padding and no end mark, hence "-c"
    // becomes "Ux45c".
    const Case cases[] = {
        {L"Jiří", L"JiUx345Ux237"},
        {L"John Doe_2", L"John Doe_2"},
        {L"[\\]^_`", L"[\\]^_`"},         // the six characters between the letter ranges stay
        {L"a.b-c@d{", L"aUx46bUx45cUx64dUx123"},
        {L"\t", L"Ux9"},
        {L"\U0001F600", L"Ux55357Ux56832"}, // one unit of the surrogate pair at a time
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUtils::RemoveStringDiacritics(c.text), c.expected) << CUtils::WstringToStringUTF8(c.text);
}

TEST(TextUtilsWildcard, StarAndQuestionMark)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        bool match;
    };
    // A star takes any run of characters, dots and the empty run included, and must be able to
    // give characters back: for "*a" on "aa" it has to take the first 'a' so that the second one
    // matches. The whole text has to match, so "*.txt" refuses "notes.txt.bak". A question mark
    // needs exactly one character other than a dot, which keeps it inside one part of an address
    // such as "10.0.?.*".
    const Case cases[] = {
        {L"*.txt", L"notes.txt", true},
        {L"*.txt", L"notes.txt.bak", false},
        {L"*", L"", true},
        {L"*", L"a.b.c", true},
        {L"?txt", L".txt", false},  // '?' never matches a dot
        {L"?txt", L"atxt", true},
        {L"a*b*c", L"axbyc", true},
        {L"a*b*c", L"axbyd", false},
        {L"*a", L"aa", true},
        {L"a*", L"a", true},
        {L"a**", L"a", false},      // only one star is skipped at the end of the text
        {L"a**b", L"axb", true},
        {L"", L"", true},
        {L"", L"a", false},
        {L"a", L"", false},
        {L"ABC", L"abc", false},    // case-sensitive
        {L"*.example.com", L"www.example.com", true},
        {L"*.example.com", L"example.com", false},
        {L"10.0.?.*", L"10.0.5.77", true},
        {L"ř?", L"řx", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUtils::WildcardMatch(c.pattern, c.text), c.match)
            << CUtils::WstringToStringUTF8(c.pattern) << " ~ " << CUtils::WstringToStringUTF8(c.text);
}

// ---------------------------------------------------------------------------
// GUIDs, UUIDs and random text

namespace {

// Checks the 8-4-4-4-12 form in lower case hex. A failed ASSERT leaves only this helper, so the
// caller goes on with its next check.
void ExpectVersion4Layout(const std::string& id)
{
    // The size is settled first because the fixed positions below are read without further checks.
    ASSERT_EQ(id.size(), 36u) << id;
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(id[i], '-') << id;
        else
            EXPECT_NE(std::strchr("0123456789abcdef", id[i]), nullptr) << id << " at " << i;
    }
    // Position 14 holds the version digit. Position 19 holds the variant, whose top two bits are
    // 10, which leaves only 8, 9, a and b.
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::strchr("89ab", id[19]), nullptr) << id;
}

} // namespace

TEST(TextUtilsIds, GuidsAndUuidsAreVersion4AndUnique)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string guid = CUtils::CreateGUID();
        const std::string uuid = CUtils::GenerateUUID();
        ExpectVersion4Layout(guid);
        ExpectVersion4Layout(uuid);
        seen.insert(guid);
        seen.insert(uuid);
    }
    // Both generators feed one set, so 200 rounds must give 400 different ids; a value repeated by
    // one of them or shared between them makes the count smaller.
    EXPECT_EQ(seen.size(), 400u);
}

TEST(TextUtilsRandom, AlphabetSizeChoosesThePrefixOfTheAlphabet)
{
    // The order matters: an alphabet size of n allows the first n characters, so 10 gives digits
    // and 16 gives lower case hex digits.
    const std::string full = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    struct Case {
        int length, alphabetSize;
        size_t expectedLength;
        size_t expectedAlphabet;
    };
    // A length of zero or less gives one character, and an alphabet size outside 1 to 62 falls
    // back to all 62. So {-5, 63} expects one character from the full alphabet and {48, -1}
    // expects 48.
    const Case cases[] = {
        {0, 0, 1, 62}, {-5, 63, 1, 62}, {2000, 10, 2000, 10}, {2000, 16, 2000, 16},
        {2000, 36, 2000, 36}, {4000, 62, 4000, 62}, {2000, 1, 2000, 1}, {48, -1, 48, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " / " + std::to_string(c.alphabetSize));
        const std::string text = CUtils::GetRandomASCIIString(c.length, c.alphabetSize);
        ASSERT_EQ(text.size(), c.expectedLength);
        const std::string allowed = full.substr(0, c.expectedAlphabet);
        EXPECT_EQ(text.find_first_not_of(allowed), std::string::npos) << text;
        // Long texts reach every character of a small alphabet.
        if (c.expectedLength >= 2000 && c.expectedAlphabet <= 16) {
            // With 2000 draws from 16 characters, the chance of missing a given one is
            // (15/16)^2000, too small to cause a chance failure. Larger alphabets are left out of
            // this check.
            EXPECT_EQ(std::set<char>(text.begin(), text.end()).size(), c.expectedAlphabet);
        }
    }

    const std::wstring wide = CUtils::GetRandomASCIIWString(64, 16);
    ASSERT_EQ(wide.size(), 64u);
    EXPECT_EQ(wide.find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
    // Two texts of 48 characters out of 62 practically never coincide, so equality would mean that
    // the generator starts over with each call.
    EXPECT_NE(CUtils::GetRandomASCIIString(48, 62), CUtils::GetRandomASCIIString(48, 62));
}

// ---------------------------------------------------------------------------
// Command line and parameters

TEST(TextUtilsCommandLine, SplitsAtBlanksOutsideQuotes)
{
    struct Case {
        std::string line;
        Strings args;
    };
    // A quote ends the current argument whether it opens or closes, so x"y z"w becomes three
    // arguments. Empty arguments are dropped even when quoted, which means a caller cannot pass an
    // empty value this way. An unclosed quote runs to the end of the line, and a backslash is an
    // ordinary character that does not protect the quote after it.
    const Case cases[] = {
        {"run -plugin \"/opt/my plugins/x.so\" -v", {"run", "-plugin", "/opt/my plugins/x.so", "-v"}},
        {"a \"\" b", {"a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"a\tb", {"a\tb"}},                  // only the blank separates
        {"\" keep  blanks \"", {" keep  blanks "}},
        {"x\"y z\"w", {"x", "y z", "w"}},
        {"a \"unclosed rest", {"a", "unclosed rest"}},
        {"a\\\"b c\"", {"a\\", "b c"}},      // no escape character
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUtils::ParseCommandLine(c.line), c.args) << c.line;
}

TEST(TextUtilsCommandLine, GetParameterValueFindsTheNameAndTheNextArgument)
{
    struct Case {
        Strings args;
        bool found;
        const char* value; // null: no value
    };
    // The result tells whether the name is present, and a null value tells that nothing follows
    // it. The next argument is taken as the value even if it looks like an option, so "-v -y"
    // yields "-y".
    const Case cases[] = {
        {{"-v"}, true, nullptr},
        {{"-a", "-v"}, true, nullptr},
        {{"-v", "3"}, true, "3"},
        {{"-x", "-v", "-y", "-v", "4"}, true, "-y"}, // the first occurrence wins
        {{}, false, nullptr},
        {{"-a", "1"}, false, nullptr},
        {{"-V", "1"}, false, nullptr},               // case-sensitive
    };
    for (const auto& c : cases) {
        const std::string stale = "stale";
        const std::string* value = &stale; // must be reset by the call
        EXPECT_EQ(CUtils::GetParameterValue(c.args, "-v", value), c.found);
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr);
        } else {
            ASSERT_NE(value, nullptr) << "expected " << c.value;
            EXPECT_EQ(*value, c.value);
        }
    }
}

TEST(TextUtilsCommandLine, ParseParameterIntoTextFlagAndNumber)
{
    // A parameter that is missing or has no value leaves the variable as it was, so callers set
    // their default before the call.
    std::string text = "default";
    CUtils::ParseParameter(Strings{"-n"}, "-n", text);
    EXPECT_EQ(text, "default");
    CUtils::ParseParameter(Strings{"-n", "value"}, "-n", text);
    EXPECT_EQ(text, "value");

    bool present = true;
    CUtils::ParseParameter(Strings{"-a"}, "-n", present);
    EXPECT_TRUE(present); // never set to false
    present = false;
    CUtils::ParseParameter(Strings{"-n"}, "-n", present);
    EXPECT_TRUE(present);

    struct Case {
        std::string value;
        int expected;
    };
    // Parsing is decimal, skips leading blanks and stops at the first character that does not fit:
    // "12abc" gives 12 and "0x10" gives 0, as it stops at the 'x'. The lowest int is written as a
    // difference because the literal 2147483648 does not fit an int.
    const Case numbers[] = {{"12abc", 12}, {"-7", -7}, {" +42", 42}, {"0x10", 0}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}};
    for (const auto& c : numbers) {
        int number = 99;
        CUtils::ParseParameter(Strings{"-n", c.value}, "-n", number);
        EXPECT_EQ(number, c.expected) << c.value;
    }

    int number = 99;
    CUtils::ParseParameter(Strings{"-n"}, "-n", number);
    CUtils::ParseParameter(Strings{"-x", "5"}, "-n", number);
    EXPECT_EQ(number, 99);
}

TEST(TextUtilsCommandLine, ParseParameterRejectsBadNumbers)
{
    struct Case {
        std::string value;
        bool outOfRange;
    };
    // Text without a leading number is an invalid argument, while a number beyond int is out of
    // range. 2147483648 would fit a 64-bit long, so the limit must be that of int, one above
    // 2147483647.
    const Case cases[] = {{"abc", false}, {"", false}, {"-", false}, {"2147483648", true}, {"-2147483649", true},
        {"99999999999999999999999", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        int number = 99;
        try {
            CUtils::ParseParameter(Strings{"-n", c.value}, "-n", number);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_TRUE(c.outOfRange);
            // The message texts are part of the expectation, so code that replaces the number
            // parser has to keep them.
            EXPECT_STREQ(e.what(), "stol argument out of range");
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.outOfRange);
            EXPECT_STREQ(e.what(), "invalid stol argument");
        }
        // The variable may be written only after the number has been accepted, so the default
        // survives the exception.
        EXPECT_EQ(number, 99);
    }
}

// ---------------------------------------------------------------------------
// Lines

namespace {

// A buffer as the line readers hold it: the data and one spare NUL after it;
// `end` points at the spare byte.
struct LineBuffer {
    // The pointers are taken after the spare NUL is added, since push_back may move the storage.
    // They point into bytes, so the vector must not grow afterwards, and a copied LineBuffer would
    // still point into its source.
    explicit LineBuffer(const std::string& data) : bytes(data.begin(), data.end())
    {
        bytes.push_back('\0');
        cursor = bytes.data();
        end = bytes.data() + data.size();
    }
    std::vector<char> bytes;
    char* cursor;
    char* end;
};

} // namespace

TEST(TextUtilsLines, SafeGetlineFastCutsLinesInPlace)
{
    // Offsets: a0 b1 CR2 LF3 c4 d5 LF6 e7 CR8 f9, with end at 10. CR LF counts as one line end:
    // both bytes are overwritten with NUL and the cursor moves to 4. The later lines leave it at 7
    // and then at 9.
    LineBuffer buffer("ab\r\ncd\ne\rf");
    char* line = nullptr;
    size_t length = 0;

    ASSERT_TRUE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));
    EXPECT_EQ(std::string(line, length), "ab");
    EXPECT_EQ(buffer.bytes[2], '\0');
    EXPECT_EQ(buffer.bytes[3], '\0');
    EXPECT_EQ(buffer.cursor, buffer.bytes.data() + 4);

    ASSERT_TRUE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));
    EXPECT_EQ(std::string(line, length), "cd");
    ASSERT_TRUE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));
    EXPECT_EQ(std::string(line, length), "e");
    EXPECT_EQ(buffer.cursor, buffer.bytes.data() + 9);

    // The last line has no line end: the length runs through the byte at `end`.
    EXPECT_FALSE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));
    EXPECT_STREQ(line, "f");
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer.cursor, buffer.end + 1);

    char* const before = line;
    EXPECT_FALSE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));
    // Once the cursor is past the end, the call leaves line alone; a reader can tell by this, or
    // by the cursor, that no further line came.
    EXPECT_EQ(line, before);
}

TEST(TextUtilsLines, SafeGetlineFastEmptyLinesAndLoneCarriageReturnAtTheEnd)
{
    LineBuffer buffer("\n\nx\r");
    char* line = nullptr;
    // The start value 99 shows that the call itself sets the length to 0 for an empty line.
    size_t length = 99;
    ASSERT_TRUE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));
    EXPECT_EQ(length, 0u);
    ASSERT_TRUE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));
    EXPECT_EQ(length, 0u);
    ASSERT_TRUE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));
    EXPECT_STREQ(line, "x");
    EXPECT_EQ(buffer.cursor, buffer.end);
    EXPECT_FALSE(CUtils::SafeGetlineFast(buffer.cursor, buffer.end, line, length));

    // A CR as the last data byte: the LF check must not look past `end`.
    LineBuffer crlf("a\r");
    // If the check for an LF looked at this byte, it would take it as part of the line end,
    // overwrite it and move the cursor to end + 1 instead of end.
    crlf.bytes.back() = '\n'; // the byte at `end` is readable but not data
    ASSERT_TRUE(CUtils::SafeGetlineFast(crlf.cursor, crlf.end, line, length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(crlf.bytes[2], '\n');
    EXPECT_EQ(crlf.cursor, crlf.end);
}

TEST(TextUtilsLines, SafeGetlineSlowHandlesAllLineEnds)
{
    std::istringstream stream("x\ry");
    std::string line = "old";
    EXPECT_TRUE(CUtils::SafeGetlineSlow(stream, line));
    EXPECT_EQ(line, "x");
    EXPECT_TRUE(CUtils::SafeGetlineSlow(stream, line));
    EXPECT_EQ(line, "y");
    // The last line ends with the data, yet the stream stays good. The end shows up only in the
    // following read, which gives an empty line and sets eof without fail; the read after that
    // fails.
    EXPECT_TRUE(stream.good());
    CUtils::SafeGetlineSlow(stream, line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(stream.eof());
    EXPECT_FALSE(stream.fail());
    // One more read fails, so a read loop ends.
    EXPECT_FALSE(CUtils::SafeGetlineSlow(stream, line));

    std::istringstream mixed("a\r\nb\n\nc\r\rd\n");
    Strings lines;
    // The eof test is needed because the read that meets the end succeeds with an empty line;
    // without it the list would gain an extra "" at its end. In "c\r\rd" the two carriage returns
    // are two line ends, hence the empty item between "c" and "d".
    while (CUtils::SafeGetlineSlow(mixed, line) && !mixed.eof())
        lines.push_back(line);
    EXPECT_EQ(lines, (Strings{"a", "b", "", "c", "", "d"}));
}

// ---------------------------------------------------------------------------
// Clock, process and user

TEST(TextUtilsClock, ReadingsAgreeWithEachOther)
{
    const long long ms1 = CUtils::GetTimeOfDayMs();
    // The microsecond reading is taken between two millisecond readings, so once converted it must
    // lie between them, however long the calls take. This holds as long as the clock is not set
    // back during the test.
    const long long micro = CUtils::GetCurrentTimeMicro();
    const long long ms2 = CUtils::GetTimeOfDayMs();
    EXPECT_LE(ms1, ms2);
    // Microseconds since 1601 less the 11,644,473,600 seconds up to 1970.
    const long long microAsMs1970 = micro / 1000 - 11644473600LL * 1000;
    EXPECT_GE(microAsMs1970, ms1);
    EXPECT_LE(microAsMs1970, ms2);
    EXPECT_GT(ms1, 1500000000000LL); // after 2017
}

TEST(TextUtilsClock, TimeAsStringIsTwelveHourClock)
{
    const std::string text = CUtils::GetCurrentTimeAsString();
    // The text has a fixed width, so the positions of the colons and of the hour can be relied on
    // below.
    ASSERT_EQ(text.size(), 8u) << text;
    EXPECT_EQ(text[2], ':');
    EXPECT_EQ(text[5], ':');
    const int hour = std::stoi(text.substr(0, 2));
    // A twelve-hour clock shows 12 for noon and midnight, so an hour of 0 is as wrong as 13.
    EXPECT_GE(hour, 1);
    EXPECT_LE(hour, 12);
}

TEST(TextUtilsProcess, IdsAndNames)
{
    EXPECT_EQ(CUtils::GetCurrentProcessID(), static_cast<int>(getpid()));
    // The thread id is the one of the kernel, as gettid gives it, and not a pthread handle.
    EXPECT_EQ(CUtils::GetCurrentThreadId(), static_cast<long long>(gettid()));
    EXPECT_GT(CUtils::GetCurrentThreadId(), 0);

    // The id must not be empty, and its permitted characters are the same ones that
    // RemoveStringDiacritics leaves unencoded.
    const std::wstring user = CUtils::GetOsUserId();
    EXPECT_FALSE(user.empty());
    // Safe for a folder name: nothing outside blank, digits and 'A'..'z'.
    for (wchar_t unit : user)
        EXPECT_TRUE(unit == L' ' || (unit >= L'0' && unit <= L'9') || (unit >= L'A' && unit <= L'z')) << int(unit);
}
