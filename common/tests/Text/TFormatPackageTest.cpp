/*
 * Checks that a TFormatPackage, built from a message and up to eight arguments, gives the same
 * text through ToString and ToWString. Tables of ready-made packages and arguments pass through
 * ExpectBoth, which compares both outputs with one ASCII expectation. Further tests pin the record
 * side: unused slots, copies that refer to the caller's strings, and construction without
 * allocation. The last tests change the process or stream locale, with ProcessLocale putting it
 * back, to show that numbers keep their plain form.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <string>

#include "Text/StringUtils.h"
#include "Text/TFormatPackage.h"
#include "support/AllocationCounter.h"

namespace {

// The ASCII texts of the tables as wide text, independent of the conversions.
std::wstring WidenAscii(const std::string& ascii)
{
    // Copies unit by unit, which is right for ASCII only: a byte above 0x7F would become a
    // different character, or a negative one where char is signed.
    return std::wstring(ascii.begin(), ascii.end());
}

// Formats through both outputs and checks both against one expected ASCII text.
void ExpectBoth(const TFormatPackage& package, const std::string& expected)
{
    EXPECT_EQ(package.ToString(), expected);
    EXPECT_EQ(package.ToWString(), WidenAscii(expected));
}

// A package refers to std::string arguments and does not copy them, so the strings used in the
// tables need names and static lifetime. They stand before the tables to be constructed first and
// destroyed last.
const std::string kStrA = "a";
const std::string kStrB = "b";
const std::string kOne = "{1}";
const std::string kZero = "{0}";
const std::wstring kWideX = L"x";

struct PlaceholderCase {
    const char* name;
    TFormatPackage package;
    const char* expected;
};

// Each argument in turn replaces its placeholder in the whole text so far. For "{1}{0}" with "{1}"
// and "y", argument 0 gives "{1}{1}" and argument 1 then gives "yy". For "{{1}}" with 0 and "0",
// the pass for argument 0 finds nothing and argument 1 produces "{0}", which stays because its
// turn is over.
const PlaceholderCase placeholderCases[] = {
    {"no arguments keep the text", TFormatPackage("plain {0} text"), "plain {0} text"},
    {"order and repetition", TFormatPackage("{1} and {0} and {1}", kStrA, kStrB), "b and a and b"},
    {"argument 0 names argument 1", TFormatPackage("{0}", kOne, kWideX), "x"},
    {"argument 0 names itself", TFormatPackage("{0}", kZero), "{0}"},
    {"inserted text joins later replacements", TFormatPackage("{1}{0}", "{1}", "y"), "yy"},
    {"later argument naming an earlier one stays", TFormatPackage("{0}|{1}", "A", kZero), "A|{0}"},
    {"placeholder beyond the count stays", TFormatPackage("{0} {2} {1}", "x"), "x {2} {1}"},
    {"replacement forms a new placeholder", TFormatPackage("{{0}}", "1", "Z"), "Z"},
    {"replacement forms a placeholder already done", TFormatPackage("{{1}}", 0, "0"), "{0}"},
    {"non-overlapping occurrences", TFormatPackage("{0}{0}{0}", "{0}"), "{0}{0}{0}"},
    {"eight arguments in reverse",
        TFormatPackage("{7}{6}{5}{4}{3}{2}{1}{0}{8}", 0, 1, 2, 3, 4, 5, 6, 7), "76543210{8}"},
    {"near misses are text", TFormatPackage("{ 0} {00} {0 } {-1} {0", "x"), "{ 0} {00} {0 } {-1} {0"},
    {"empty message", TFormatPackage(""), ""},
    {"empty argument", TFormatPackage("[{0}]", ""), "[]"},
};

// These are referred to by the records in argCases, so they must outlive that table, like the
// strings above.
const std::string kNarrow = "narrow";
const std::wstring kWide = L"wide";
const std::string kEmpty;

struct ArgCase {
    const char* name;
    TFormatArg arg;
    const char* expected;
};

// Floating values carry six decimals, so 0.0000001 prints as 0.000000. Pointers print as decimal
// integers: address 0x10 gives 16 and null gives 0. Null C strings give a fixed marker text and
// are not read.
const ArgCase argCases[] = {
    {"int", TFormatArg(-5), "-5"},
    {"int minimum", TFormatArg(std::numeric_limits<int>::min()), "-2147483648"},
    {"long", TFormatArg(static_cast<long>(-1234567890123)), "-1234567890123"},
    {"int64_t", TFormatArg(static_cast<int64_t>(42)), "42"},
    {"long long minimum", TFormatArg(std::numeric_limits<long long>::min()), "-9223372036854775808"},
    {"unsigned int", TFormatArg(4000000000u), "4000000000"},
    {"unsigned long", TFormatArg(4294967295ul), "4294967295"},
    {"size_t", TFormatArg(static_cast<size_t>(7)), "7"},
    {"unsigned long long maximum", TFormatArg(std::numeric_limits<unsigned long long>::max()), "18446744073709551615"},
    {"pointer", TFormatArg(reinterpret_cast<const void*>(0x10)), "16"},
    {"null pointer", TFormatArg(static_cast<const void*>(nullptr)), "0"},
    {"double", TFormatArg(1.5), "1.500000"},
    {"whole double", TFormatArg(2.0), "2.000000"},
    {"tiny double", TFormatArg(0.0000001), "0.000000"},
    {"negative double", TFormatArg(-0.25), "-0.250000"},
    {"rounded double", TFormatArg(2.0 / 3.0), "0.666667"},
    {"large double", TFormatArg(1e20), "100000000000000000000.000000"},
    {"long double", TFormatArg(2.5L), "2.500000"},
    {"float", TFormatArg(0.125f), "0.125000"},
    {"infinity", TFormatArg(-std::numeric_limits<double>::infinity()), "-inf"},
    {"not a number", TFormatArg(std::numeric_limits<double>::quiet_NaN()), "nan"},
    {"true", TFormatArg(true), "true"},
    {"false", TFormatArg(false), "false"},
    {"C string", TFormatArg("text"), "text"},
    {"null C string", TFormatArg(static_cast<const char*>(nullptr)), "STR_NULLPTR"},
    {"wide C string", TFormatArg(L"wide text"), "wide text"},
    {"null wide C string", TFormatArg(static_cast<const wchar_t*>(nullptr)), "WSTR_NULLPTR"},
    {"string", TFormatArg(kNarrow), "narrow"},
    {"wide string", TFormatArg(kWide), "wide"},
    {"empty string", TFormatArg(kEmpty), ""},
    {"no argument", TFormatArg(), "invalid arg type"},
};

// A record whose kind field holds a value outside the known kinds, as a record
// from a mismatched caller could.
template <class Record>
Record WithKind(Record record, int32_t kind)
{
    // Overwrites the first four bytes, so this works only while the kind is the first field of the
    // record and is 32 bits wide. The record is a by-value copy; the caller's own stays unchanged.
    std::memcpy(static_cast<void*>(&record), &kind, sizeof(kind));
    return record;
}

} // namespace

TEST(TFormatPackage, PlaceholdersAreReplacedInOrderOnTheResultSoFar)
{
    for (const PlaceholderCase& c : placeholderCases) {
        SCOPED_TRACE(c.name);
        ExpectBoth(c.package, c.expected);
    }
}

TEST(TFormatPackage, EveryArgumentKindPrints)
{
    for (const ArgCase& c : argCases) {
        SCOPED_TRACE(c.name);
        ExpectBoth(TFormatPackage("<{0}>", c.arg), std::string("<") + c.expected + ">");
    }
    // One kind above the known range and one below it, so a check of the upper bound alone on a
    // signed kind would not be enough.
    ExpectBoth(TFormatPackage("{0}", WithKind(TFormatArg(1), 99)), "invalid arg type");
    ExpectBoth(TFormatPackage("{0}", WithKind(TFormatArg(1), -1)), "invalid arg type");
}

TEST(TFormatPackage, DoublesPrintAsLongDoubleFixedNotation)
{
    // The values cover a signed zero, which keeps its minus, numbers too small for six decimals, a
    // digit near the rounding limit, and the largest magnitudes.
    const double values[] = {0.0, -0.0, 0.5, 1.0000005, 123456.789, -987.654321e-3, 1e-300, 4.9e-324,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity()};
    for (double value : values) {
        // The longest text comes from the negative maximum: a sign, 309 digits, the point and six
        // decimals make 317 characters, well within the buffer.
        char expected[512];
        // The expectation follows the C locale of the process, so this test needs a '.' as the
        // decimal point there when it runs.
        std::snprintf(expected, sizeof(expected), "%Lf", static_cast<long double>(value));
        SCOPED_TRACE(expected);
        ExpectBoth(TFormatPackage("{0}", value), expected);
    }
}

TEST(TFormatPackage, EveryMessageKind)
{
    const std::string narrow = "n {0}";
    const std::wstring wide = L"w {0}";
    ExpectBoth(TFormatPackage("c {0}", 1), "c 1");
    ExpectBoth(TFormatPackage(L"cw {0}", 1), "cw 1");
    ExpectBoth(TFormatPackage(narrow, 1), "n 1");
    ExpectBoth(TFormatPackage(wide, 1), "w 1");
    // A null C string formats as an empty text.
    ExpectBoth(TFormatPackage(static_cast<const char*>(nullptr), 1), "");
    ExpectBoth(TFormatPackage(static_cast<const wchar_t*>(nullptr), 1), "");
    // Kind 4 is the first value after the message kinds 0 to 3, which
    // BuildingRecordsAllocatesNothing adds up.
    ExpectBoth(TFormatPackage(WithKind(TMessage("{0}"), 4), 1), "invalid message type");
}

TEST(TFormatPackage, Utf8MessageWithWideArgumentsInBothOutputs)
{
    // The message is UTF-8 while its arguments are wide, UTF-8 and wide, so each output has to
    // convert some of the pieces and take others as they are.
    const std::string message = "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD {0} k\xC5\xAF\xC5\x88 {1} {2}";
    const std::wstring horse = L"p\u0159\u00EDli\u0161";
    const TFormatPackage package(message, horse, "\xE2\x82\xAC", L"\U0001F600");

    EXPECT_EQ(package.ToString(),
        "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD p\xC5\x99\xC3\xADli\xC5\xA1 k\xC5\xAF\xC5\x88 \xE2\x82\xAC "
        "\xF0\x9F\x98\x80");
    EXPECT_EQ(package.ToWString(), L"\u017Dlu\u0165ou\u010Dk\u00FD p\u0159\u00EDli\u0161 k\u016F\u0148 \u20AC \U0001F600");

    // A wide message with a UTF-8 argument.
    const std::wstring wideMessage = L"\u00DAdaj: {0}";
    const std::string value = "\xC4\x8D\xC3\xADslo";
    // The expected literal is split after \x9A because the following 'd' and 'a' are hex digits
    // and would otherwise extend the escape.
    EXPECT_EQ(TFormatPackage(wideMessage, value).ToString(), "\xC3\x9A" "daj: \xC4\x8D\xC3\xADslo");
    EXPECT_EQ(TFormatPackage(wideMessage, value).ToWString(), L"\u00DAdaj: \u010D\u00EDslo");
}

TEST(TFormatPackage, UnusedSlotsHoldNoArgument)
{
    // The index equals the number of arguments, and the nine entries cover 0 to 8. The loop runs
    // up to MaxArgs, so this table must grow together with it.
    const TFormatPackage packages[] = {TFormatPackage("m"), TFormatPackage("m", 1), TFormatPackage("m", 1, 2),
        TFormatPackage("m", 1, 2, 3), TFormatPackage("m", 1, 2, 3, 4), TFormatPackage("m", 1, 2, 3, 4, 5),
        TFormatPackage("m", 1, 2, 3, 4, 5, 6), TFormatPackage("m", 1, 2, 3, 4, 5, 6, 7),
        TFormatPackage("m", 1, 2, 3, 4, 5, 6, 7, 8)};
    for (int count = 0; count <= TFormatPackage::MaxArgs; ++count) {
        SCOPED_TRACE(count);
        const TFormatPackage& package = packages[count];
        EXPECT_EQ(package.Count(), count);
        for (int slot = 0; slot < TFormatPackage::MaxArgs; ++slot) {
            // Arg may be asked for a slot past Count; it answers with the kind that marks no
            // argument.
            EXPECT_EQ(package.Arg(slot).Kind(), slot < count ? TFormatArg::EArgSigned : TFormatArg::EArgNone);
            if (slot < count) {
                // Argument values run from 1, so slot 2 must hold 3; a swapped or shifted slot
                // shows up here.
                EXPECT_EQ(package.Arg(slot).Signed(), slot + 1);
            }
        }
    }
}

TEST(TFormatPackage, CopiesReferToTheSameTexts)
{
    std::string message = "first {0}";
    std::wstring arg = L"one";
    const TFormatPackage original(message, arg);
    const TFormatPackage copy = original;
    // Both strings change after the copy was made, and both packages must show the new texts. The
    // message also grows from 9 to 10 characters, so a length remembered at construction would
    // lose the closing brace.
    message = "second {0}";
    arg = L"two";
    ExpectBoth(copy, "second two");
    ExpectBoth(original, "second two");
}

TEST(TFormatPackage, BuildingRecordsAllocatesNothing)
{
    const std::string text = "a string long enough to live on the heap {0}";
    const std::wstring wide = L"a wide string long enough to live on the heap";
    // Starts at -1 so that the final check cannot pass unless the counter was really read.
    long allocations = -1;
    // Collects a value from the records, so that their contents are used and can be checked after
    // the counted scope.
    int kinds = 0;
    {
        // Only record building belongs in this scope. The long strings are created before it, and
        // the gtest checks come after it, since either may allocate.
        korvex::test::AllocationCounter counter;
        const TMessage messages[] = {TMessage("c"), TMessage(L"w"), TMessage(text), TMessage(wide)};
        const TFormatArg args[] = {TFormatArg(), TFormatArg(1), TFormatArg(2L), TFormatArg(3LL), TFormatArg(4u),
            TFormatArg(5ul), TFormatArg(6ull), TFormatArg(static_cast<const void*>(&text)), TFormatArg(1.5),
            TFormatArg(2.5L), TFormatArg(true), TFormatArg("c"), TFormatArg(L"w"), TFormatArg(text),
            TFormatArg(wide)};
        const TFormatPackage packages[] = {TFormatPackage(messages[0]), TFormatPackage(messages[1], args[1]),
            TFormatPackage(text, text, wide, 1, 2.0, true, "c", L"w", static_cast<const void*>(nullptr))};
        // Copying a full package of eight arguments is counted as well.
        const TFormatPackage copy = packages[2];
        for (const TMessage& m : messages)
            kinds += m.Kind();
        for (const TFormatArg& a : args)
            kinds += a.Kind();
        kinds += packages[0].Count() + packages[1].Count() + copy.Count();
        // Read while the counter is still alive; the result outlives it in the outer variable.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    // The terms follow the arrays above: message kinds 0 to 3, then argument kinds with 8 for no
    // argument, 0 for three signed integers, 1 for three unsigned integers and the pointer, 2 for
    // two floating values, and 3 to 7 for bool and the four text forms. The last three are the
    // argument counts. Renumbering a kind changes this sum.
    EXPECT_EQ(kinds, 0 + 1 + 2 + 3 + (8 + 0 + 0 + 0 + 1 + 1 + 1 + 1 + 2 + 2 + 3 + 4 + 5 + 6 + 7) + 0 + 1 + 8);

    // The counter does see the formatting, which builds strings.
    korvex::test::AllocationCounter counter;
    const std::string formatted = TFormatPackage(text, wide).ToString();
    EXPECT_GT(counter.Count(), 0);
    EXPECT_EQ(formatted, "a string long enough to live on the heap a wide string long enough to live on the heap");
}

TEST(StringUtils, FormatOverloadsPassTheirArgumentsInOrder)
{
    using StringUtils::FormatString;
    // Each call passes distinct letters and leaves one placeholder beyond its count. "{0}{1}|{2}"
    // with "a" and "b" gives "ab|{2}", so a swapped, dropped or extra argument in a single
    // overload changes the text.
    EXPECT_EQ(FormatString("{0}"), "{0}");
    EXPECT_EQ(FormatString("{0}|{1}", "a"), "a|{1}");
    EXPECT_EQ(FormatString("{0}{1}|{2}", "a", "b"), "ab|{2}");
    EXPECT_EQ(FormatString("{0}{1}{2}|{3}", "a", "b", "c"), "abc|{3}");
    EXPECT_EQ(FormatString("{0}{1}{2}{3}|{4}", "a", "b", "c", "d"), "abcd|{4}");
    EXPECT_EQ(FormatString("{0}{1}{2}{3}{4}|{5}", "a", "b", "c", "d", "e"), "abcde|{5}");
    EXPECT_EQ(FormatString("{0}{1}{2}{3}{4}{5}|{6}", "a", "b", "c", "d", "e", "f"), "abcdef|{6}");
    EXPECT_EQ(FormatString("{0}{1}{2}{3}{4}{5}{6}|{7}", "a", "b", "c", "d", "e", "f", "g"), "abcdefg|{7}");
    EXPECT_EQ(FormatString("{0}{1}{2}{3}{4}{5}{6}{7}|{8}", "a", "b", "c", "d", "e", "f", "g", "h"), "abcdefgh|{8}");

    using StringUtils::FormatWString;
    EXPECT_EQ(FormatWString(L"{0}"), L"{0}");
    EXPECT_EQ(FormatWString(L"{0}|{1}", "a"), L"a|{1}");
    EXPECT_EQ(FormatWString(L"{0}{1}|{2}", "a", "b"), L"ab|{2}");
    EXPECT_EQ(FormatWString(L"{0}{1}{2}|{3}", "a", "b", "c"), L"abc|{3}");
    EXPECT_EQ(FormatWString(L"{0}{1}{2}{3}|{4}", "a", "b", "c", "d"), L"abcd|{4}");
    EXPECT_EQ(FormatWString(L"{0}{1}{2}{3}{4}|{5}", "a", "b", "c", "d", "e"), L"abcde|{5}");
    EXPECT_EQ(FormatWString(L"{0}{1}{2}{3}{4}{5}|{6}", "a", "b", "c", "d", "e", "f"), L"abcdef|{6}");
    EXPECT_EQ(FormatWString(L"{0}{1}{2}{3}{4}{5}{6}|{7}", "a", "b", "c", "d", "e", "f", "g"), L"abcdefg|{7}");
    EXPECT_EQ(
        FormatWString(L"{0}{1}{2}{3}{4}{5}{6}{7}|{8}", "a", "b", "c", "d", "e", "f", "g", "h"), L"abcdefgh|{8}");
}

namespace {

// Switches the process locale for one test and restores it.
class ProcessLocale {
public:
    // With a null name setlocale only queries. The result is copied into a string because a later
    // setlocale call may overwrite the buffer it points to. A default-constructed std::locale is a
    // copy of the current global one.
    ProcessLocale() : m_global(), m_c(std::setlocale(LC_ALL, nullptr)) {}
    ~ProcessLocale()
    {
        std::setlocale(LC_ALL, m_c.c_str());
        std::locale::global(m_global);
    }

private:
    std::locale m_global;
    std::string m_c;
};

// Numbers with a decimal comma and digit groups, as many national locales write them.
class CommaPunctuation : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Grouping is given as character values and not digits: "\3" means groups of three.
    std::string do_grouping() const override { return "\3"; }
};

// Printed with CommaPunctuation in effect, the first number would read 1.234.567,500000, so both
// the decimal point and the digit groups would betray a dependence on the locale.
void ExpectNumbersInCLocale()
{
    ExpectBoth(TFormatPackage("{0} {1} {2} {3}", 1234567.5, -1234567, 4294967295ul, 0.25L),
        "1234567.500000 -1234567 4294967295 0.250000");
}

} // namespace

TEST(TFormatPackage, NumbersIgnoreTheGlobalStreamLocale)
{
    // Declared before the switch, so the destructor restores the locale however the test ends.
    ProcessLocale restore;
    // The new locale takes ownership of the facet and deletes it with the last locale that uses
    // it.
    std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
    ExpectNumbersInCLocale();
}

TEST(TFormatPackage, NumbersIgnoreANationalProcessLocale)
{
    // The search below already changes the process locale, so the saved state must be taken first;
    // it is also restored when the test is skipped.
    ProcessLocale restore;
    const char* candidates[] = {"cs_CZ.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"};
    const char* found = nullptr;
    for (const char* name : candidates) {
        // A name that is not installed leaves the locale as it was. An installed one whose decimal
        // point is '.' proves nothing here, so the search goes on.
        if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ".") != 0) {
            found = name;
            break;
        }
    }
    if (found == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    SCOPED_TRACE(found);
    ExpectNumbersInCLocale();
}
