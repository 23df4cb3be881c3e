// The C-locale number scans as tables of texts and what strtod and strtoll make of
// them, over ranges that end without a NUL, under a process locale with a decimal
// comma, and compared with the C library itself over many generated texts.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>
#include <wchar.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Text/CLocaleNumbers.h"
#include "support/ScopedDecimalCommaLocale.h"

namespace {

// The negated kInf and kNaN in the tables supply the negative cases. SameDouble compares the sign
// of a NaN too, so the minus in front of kNaN counts: "-NaN(12_ab)x" has to come back with the
// sign bit set.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each char becomes exactly one wide unit, so a narrow text and its widened copy must give the
// same consumed count. Meant for ASCII only: where char is signed, a byte above 0x7F would widen
// to a negative value rather than to its own code.
std::wstring Widen(std::string_view ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Same value and sign; any NaN matches any NaN of the same sign.
bool SameDouble(double expected, double actual)
{
    // NaNs are taken first because their payload bits may differ between the two sides, which the
    // bit comparison below would report as a mismatch.
    if (std::isnan(expected) || std::isnan(actual))
        return std::isnan(expected) && std::isnan(actual) && std::signbit(expected) == std::signbit(actual);
    // Comparing bits instead of using == keeps 0.0 and -0.0 apart, so "-0" has to be read as
    // negative zero.
    return std::bit_cast<uint64_t>(expected) == std::bit_cast<uint64_t>(actual);
}

struct DoubleCase {
    std::string text;
    // Counted from the start of the text, with skipped white space and the sign included: "
    // \t\n\v\f\r1.5x" gives 6 + 3 = 9. It is 0 when no number is found, even if white space was
    // passed on the way, as with " ".
    size_t consumed;
    double value;
    // Stands for strtod's ERANGE. The value still matters when this is set: an infinity, a signed
    // zero or a rounded subnormal.
    bool outOfRange;
};

// Uses EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the trace
// names the text in every failure message.
void ExpectDoubleCases(const std::vector<DoubleCase>& cases)
{
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        const CDoubleScan scan = ScanCDouble(c.text);
        EXPECT_EQ(c.consumed, scan.consumed);
        EXPECT_TRUE(SameDouble(c.value, scan.value)) << "value " << scan.value;
        EXPECT_EQ(c.outOfRange, scan.outOfRange);
    }
}

TEST(CLocaleNumbersDouble, ReadsAsStrtod)
{
    // The first nonzero digit stands at decimal place 301, so the value is 1.234e-301: an ordinary
    // in-range double despite a text of 306 characters.
    const std::string longNumber = "0." + std::string(300, '0') + "1234";
    // An incomplete tail is given back: "1e+" ends after the 1, and "0x" after the 0. The "\xA0"
    // literal is split from "1" because a hex escape would otherwise swallow that digit. Among the
    // tiny values, 0x1.8p-1074 lies halfway between one and two times the smallest subnormal,
    // rounds to the even neighbour, 2, and is inexact, hence out of range; 0x1p-1074 is exact and
    // is not. 2.2250738585072012e-308 is flagged although it rounds up to DBL_MIN, since the
    // number written is below it.
    ExpectDoubleCases({
        // White space, signs, digits.
        {" \t\n\v\f\r1.5x", 9, 1.5, false},
        {"+.5", 3, 0.5, false},
        {"5.", 2, 5.0, false},
        {"-0", 2, -0.0, false},
        {"1e", 1, 1.0, false},
        {"1e+", 1, 1.0, false},
        {"1E-2", 4, 0.01, false},
        {"12,5", 2, 12.0, false},
        {longNumber, longNumber.size(), 1.234e-301, false},
        // No number.
        {"", 0, 0.0, false},
        {" ", 0, 0.0, false},
        {".", 0, 0.0, false},
        {"-", 0, 0.0, false},
        {"--1", 0, 0.0, false},
        {"+-1", 0, 0.0, false},
        {"- 1", 0, 0.0, false},
        {"e5", 0, 0.0, false},
        {"\xA0" "1", 0, 0.0, false},
        // Hexadecimal.
        {"0x1p4", 5, 16.0, false},
        {"0X1.8P1", 7, 3.0, false},
        {"-0x.8", 5, -0.5, false},
        {"0x1p", 3, 1.0, false},
        {"0xAbC", 5, 2748.0, false},
        {"0x", 1, 0.0, false},
        {"0xg", 1, 0.0, false},
        {"0x.p1", 1, 0.0, false},
        {"-0x", 2, -0.0, false},
        // Infinity and NaN.
        {"inf", 3, kInf, false},
        {"-Infinity", 9, -kInf, false},
        {"INFINITE", 3, kInf, false},
        {"nan", 3, kNaN, false},
        {"-NaN(12_ab)x", 11, -kNaN, false},
        {"nan(", 3, kNaN, false},
        {"nan(1 2)", 3, kNaN, false},
        // Out of range: strtod's values.
        {"1e999", 5, kInf, true},
        {"-1e999", 6, -kInf, true},
        {"1e-999", 6, 0.0, true},
        {"-1e-999", 7, -0.0, true},
        {"1e99999999999999999999", 22, kInf, true},
        {"0e99999999999999999999", 22, 0.0, false},
        {"0x1p1024", 8, kInf, true},
        {"0x1p-1075", 9, 0.0, true},
        {"1.7976931348623157e308", 22, DBL_MAX, false},
        {"1.7976931348623159e308", 22, kInf, true},
        // Tiny results: ERANGE unless exact.
        {"1e-310", 6, 1e-310, true},
        {"-4.9e-324", 9, -std::numeric_limits<double>::denorm_min(), true},
        {"0x1p-1074", 9, std::numeric_limits<double>::denorm_min(), false},
        {"0x1.8p-1074", 11, 2 * std::numeric_limits<double>::denorm_min(), true},
        {"0x1p-1022", 9, DBL_MIN, false},
        {"2.2250738585072012e-308", 23, DBL_MIN, true},
    });
}

struct IntegerCase {
    std::string text;
    int base;
    // Covers all the digits even when the value is clamped: 23 nines in base 10 consume 23
    // characters, not just those that fit.
    size_t consumed;
    // On overflow this is LLONG_MAX or LLONG_MIN, by the sign of the text; with no number or a
    // refused base it is 0.
    long long value;
    bool outOfRange;
};

TEST(CLocaleNumbersInteger, ReadsAsStrtollAndWcstoll)
{
    // The same text changes meaning with the base. "0x1F" is 31 in base 16, but in base 10 only
    // its 0 is read. "09" in base 0 is taken as octal by its leading 0 and stops before the 9. The
    // negative limit reaches one further than the positive one: a minus, a 1 and 63 zeros in base
    // 2 is exactly -2^63 and in range, while a 1 and 64 zeros is 2^64 and clamps.
    const std::vector<IntegerCase> cases = {
        // White space, signs, trailing text.
        {" \t\n\v\f\r-42;", 10, 9, -42, false},
        {"+7", 10, 2, 7, false},
        {"12px", 10, 2, 12, false},
        {"+", 10, 0, 0, false},
        {"", 10, 0, 0, false},
        {"+-1", 10, 0, 0, false},
        {"- 1", 10, 0, 0, false},
        {"px", 10, 0, 0, false},
        // Prefixes and bases.
        {"0x1F", 16, 4, 31, false},
        {"0X1f", 0, 4, 31, false},
        {"-0x10", 16, 5, -16, false},
        {"0x1F", 10, 1, 0, false},
        {"0x", 16, 1, 0, false},
        {"0xg", 0, 1, 0, false},
        {"1F", 16, 2, 31, false},
        {"017", 0, 3, 15, false},
        {"09", 0, 1, 0, false},
        {"08", 8, 1, 0, false},
        {"19", 0, 2, 19, false},
        {"101", 2, 3, 5, false},
        {"102", 2, 2, 2, false},
        {"zZ", 36, 2, 35 * 36 + 35, false},
        // Refused bases.
        {"10", 1, 0, 0, false},
        {"10", 37, 0, 0, false},
        {"10", -2, 0, 0, false},
        // Clamping at the limits.
        {"9223372036854775807", 10, 19, LLONG_MAX, false},
        {"9223372036854775808", 10, 19, LLONG_MAX, true},
        {"-9223372036854775808", 10, 20, LLONG_MIN, false},
        {"-9223372036854775809", 10, 20, LLONG_MIN, true},
        {"99999999999999999999999x", 10, 23, LLONG_MAX, true},
        {"-99999999999999999999999", 10, 24, LLONG_MIN, true},
        {"0x7fffffffffffffff", 0, 18, LLONG_MAX, false},
        {"ffffffffffffffff", 16, 16, LLONG_MAX, true},
        {"-ffffffffffffffff", 16, 17, LLONG_MIN, true},
        {"-1" + std::string(63, '0'), 2, 65, LLONG_MIN, false},
        {"1" + std::string(64, '0'), 2, 65, LLONG_MAX, true},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\" base " + std::to_string(c.base));
        const CIntegerScan narrow = ScanCInteger(std::string_view(c.text), c.base);
        EXPECT_EQ(c.consumed, narrow.consumed);
        EXPECT_EQ(c.value, narrow.value);
        EXPECT_EQ(c.outOfRange, narrow.outOfRange);
        // Held in a named string because the view passed to the scan only points into it. The wide
        // scan must meet the very same expectations as the narrow one.
        const std::wstring wideText = Widen(c.text);
        const CIntegerScan wide = ScanCInteger(std::wstring_view(wideText), c.base);
        EXPECT_EQ(c.consumed, wide.consumed);
        EXPECT_EQ(c.value, wide.value);
        EXPECT_EQ(c.outOfRange, wide.outOfRange);
    }
}

// The last text needs a wchar_t wider than 16 bits. A scan that cut the unit down to 16 bits would
// see 0x37, the digit 7, and consume it.
TEST(CLocaleNumbersInteger, WideUnitsBeyondAsciiAreNoDigitsOrSpace)
{
    // Fullwidth and Arabic-Indic digits, a no-break space, a unit beyond 16 bits
    // whose low bits are '7'.
    const std::wstring texts[] = {L"\xFF11", L"\x0661", L"\x00A0" L"1", std::wstring(1, wchar_t(0x10037))};
    for (const std::wstring& text : texts) {
        EXPECT_EQ(0u, ScanCInteger(std::wstring_view(text), 10).consumed);
        // Base 36 accepts the most characters as digits, so it is the likeliest base to let a
        // foreign unit through a loose letter or digit check.
        EXPECT_EQ(0u, ScanCInteger(std::wstring_view(text), 36).consumed);
    }
}

// The text in a heap block of exactly its size, so that reading past its end is
// caught by the address sanitizer.
class ExactBlock {
public:
    // The block has no room for a NUL, so a scan that looks for a terminator instead of respecting
    // the view's size leaves the allocation.
    explicit ExactBlock(std::string_view text) : m_size(text.size()), m_data(std::make_unique<char[]>(text.size()))
    {
        std::memcpy(m_data.get(), text.data(), text.size());
    }
    // The view points into the block and is valid only while this object lives.
    std::string_view View() const { return std::string_view(m_data.get(), m_size); }

private:
    size_t m_size;
    std::unique_ptr<char[]> m_data;
};

TEST(CLocaleNumbersRange, NumbersEndWhereTheRangeEnds)
{
    // Each text is cut after `length` characters; what follows would change the number.
    struct Case {
        std::string text;
        // May equal the whole length of the text. Then nothing is cut off, and the row checks that
        // a complete number can end exactly at the end of the block.
        size_t length;
        size_t doubleConsumed;
        double doubleValue;
        size_t integerConsumed; // base 0
        long long integerValue;
    };
    // A prefix that only makes sense with its continuation must fall back: "0x5" cut to "0x" reads
    // as 0 with one character consumed, "1e5" cut to "1e" as 1, and "infinity" cut to "infin" as
    // "inf". Twenty nines give 1e20 as a double, while the integer scan consumes all 20 and clamps
    // to LLONG_MAX.
    const Case cases[] = {
        {"123", 2, 2, 12.0, 2, 12},
        {"0x5", 2, 1, 0.0, 1, 0},
        {"0x.8", 3, 1, 0.0, 1, 0},
        {"1e5", 2, 1, 1.0, 1, 1},
        {"1.5", 2, 2, 1.0, 1, 1},
        {"infinity", 5, 3, kInf, 0, 0},
        {"nan(1)", 5, 3, kNaN, 0, 0},
        {"-7", 1, 0, 0.0, 0, 0},
        {"  8", 2, 0, 0.0, 0, 0},
        {"1e999", 5, 5, kInf, 1, 1},
        {"99999999999999999999", 20, 20, 1e20, 20, LLONG_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\" cut after " + std::to_string(c.length));
        // Only the cut part is copied, so the characters after it are not in the block at all. The
        // block is a named object because both scans below read through its view.
        const ExactBlock block(std::string_view(c.text).substr(0, c.length));
        const CDoubleScan real = ScanCDouble(block.View());
        EXPECT_EQ(c.doubleConsumed, real.consumed);
        EXPECT_TRUE(SameDouble(c.doubleValue, real.value)) << "value " << real.value;
        const CIntegerScan integer = ScanCInteger(block.View(), 0);
        EXPECT_EQ(c.integerConsumed, integer.consumed);
        EXPECT_EQ(c.integerValue, integer.value);
    }
}

TEST(CLocaleNumbersLeading, IntAndDoubleUpToTheFirstNul)
{
    struct IntCase {
        std::string text;
        std::optional<int> expected;
    };
    // Empty means no number or one that does not fit an int: 2147483648 fits a long long but is
    // still refused. The base is 10 throughout, so "0x10" gives 0 and "010" gives 10. Texts with a
    // NUL inside need the explicit length, or the string would end there, and their literals are
    // split because "\02" would be a single octal escape.
    const IntCase ints[] = {
        {"  12px", 12},
        {"-2147483648", INT_MIN},
        {"2147483647", INT_MAX},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x10", 0},
        {"010", 10},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {std::string("1\0" "2", 3), 1},
        {std::string("\0" "2", 2), std::nullopt},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(c.expected, LeadingIntC(c.text)) << "text: \"" << c.text << "\"";

    // Hides the DoubleCase above within this test. There is no consumed count or range flag,
    // because LeadingDoubleC reports a range error as an empty result.
    struct DoubleCase {
        std::string text;
        std::optional<double> expected;
    };
    // 1e-310 is refused although ScanCDouble has a nonzero value for it, because that value is
    // flagged out of range. The exact subnormal 0x1p-1074 is not flagged and so is returned.
    const DoubleCase doubles[] = {
        {" 1.5e3x", 1500.0},
        {"0x1p-1074", std::numeric_limits<double>::denorm_min()},
        {"1e-310", std::nullopt},
        {"1e999", std::nullopt},
        {"1e-999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {std::string("2\0" "5", 3), 2.0},
    };
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(c.expected, LeadingDoubleC(c.text)) << "text: \"" << c.text << "\"";
    // NaN is tested apart from the table, since it compares unequal even to itself and EXPECT_EQ
    // on the optionals would fail.
    const std::optional<double> nan = LeadingDoubleC("nan");
    // An ASSERT, because the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(CLocaleNumbersLocale, DecimalCommaLocaleChangesNothing)
{
    // A named object, so that it lives until the end of the test and all the scans below run
    // before it is destroyed.
    const korvex::test::ScopedDecimalCommaLocale locale;
    // Without such a locale the rows below would pass without showing anything, so the test
    // reports a skip instead.
    if (!locale.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // The out-of-range and tiny results go through the C library's own reading.
    ExpectDoubleCases({
        {"1.5", 3, 1.5, false},
        {"1,5", 1, 1.0, false},
        {"1.5e999", 7, kInf, true},
        {"-1.5e-999", 9, -0.0, true},
        {"1.5e-310", 8, 1.5e-310, true},
        {"0x1.8p-1074", 11, 2 * std::numeric_limits<double>::denorm_min(), true},
    });
    // Reading by the comma locale would stop at the point and give 2.
    EXPECT_EQ(std::optional<double>(2.5), LeadingDoubleC("2.5"));
    EXPECT_EQ(std::optional<int>(3), LeadingIntC("3,5"));
    EXPECT_EQ(1234, ScanCInteger(std::string_view("1234.5"), 10).value);
}

// ---- Against the C library ---------------------------------------------------

locale_t CLocale()
{
    // Created on the first call and kept for the rest of the run. Passing this object to the _l
    // functions makes the expected results independent of the process locale, which lets the same
    // comparison run under a decimal comma.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Every text of up to `maxPieces` pieces from `pieces`, in a fixed order.
std::vector<std::string> Combinations(const std::vector<std::string>& pieces, size_t maxPieces)
{
    std::vector<std::string> texts{""};
    std::vector<std::string> previous{""};
    for (size_t length = 1; length <= maxPieces; ++length) {
        std::vector<std::string> next;
        // previous holds just the texts of length - 1 pieces, so each round extends only those.
        // With pieces a and b, round 2 turns a, b into aa, ab, ba, bb.
        for (const std::string& start : previous)
            for (const std::string& piece : pieces)
                next.push_back(start + piece);
        texts.insert(texts.end(), next.begin(), next.end());
        // Must follow the insert above, which copies the strings; moving first would leave nothing
        // dependable to append.
        previous = std::move(next);
    }
    return texts;
}

// The text must hold no NUL: strtod_l would stop there, while ScanCDouble gets the full length.
// The ASSERTs return only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop their own loops.
void ExpectDoubleAsStrtod(const std::string& text)
{
    // The C library sets errno on a range error but does not clear it on success, so an ERANGE
    // left by an earlier text would be taken for this one's.
    errno = 0;
    char* end = nullptr;
    const double expected = strtod_l(text.c_str(), &end, CLocale());
    // Saved before the scan runs, because later calls may change errno.
    const bool expectedRange = errno == ERANGE;
    const CDoubleScan scan = ScanCDouble(text);
    // When nothing is converted, strtod_l sets end to the start of the text, so the difference is
    // 0, just like the scan's count for no number.
    ASSERT_EQ(static_cast<size_t>(end - text.c_str()), scan.consumed) << "text: \"" << text << "\"";
    ASSERT_TRUE(SameDouble(expected, scan.value)) << "text: \"" << text << "\" value " << scan.value;
    ASSERT_EQ(expectedRange, scan.outOfRange) << "text: \"" << text << "\"";
}

void ExpectIntegerAsStrtoll(const std::string& text, int base)
{
    errno = 0;
    char* end = nullptr;
    const long long expected = strtoll_l(text.c_str(), &end, base, CLocale());
    const bool expectedRange = errno == ERANGE;
    const CIntegerScan scan = ScanCInteger(std::string_view(text), base);
    ASSERT_EQ(static_cast<size_t>(end - text.c_str()), scan.consumed) << "text: \"" << text << "\" base " << base;
    ASSERT_EQ(expected, scan.value) << "text: \"" << text << "\" base " << base;
    ASSERT_EQ(expectedRange, scan.outOfRange) << "text: \"" << text << "\" base " << base;

    const std::wstring wide = Widen(text);
    // Cleared again, as the narrow reading may have left ERANGE behind and the wide result is
    // judged by itself.
    errno = 0;
    wchar_t* wideEnd = nullptr;
    const long long wideExpected = wcstoll_l(wide.c_str(), &wideEnd, base, CLocale());
    const bool wideRange = errno == ERANGE;
    const CIntegerScan wideScan = ScanCInteger(std::wstring_view(wide), base);
    // A lambda, so the message is built only when an assertion fails. It shows the narrow text,
    // which has the same characters as the wide one.
    const auto wideShown = [&] { return "wide text: \"" + text + "\" base " + std::to_string(base); };
    ASSERT_EQ(static_cast<size_t>(wideEnd - wide.c_str()), wideScan.consumed) << wideShown();
    ASSERT_EQ(wideExpected, wideScan.value) << wideShown();
    ASSERT_EQ(wideRange, wideScan.outOfRange) << wideShown();
}

// Limits and rounding edges of doubles, in decimal and hexadecimal.
const std::vector<std::string>& DoubleEdges()
{
    // Many entries sit on either side of a rounding boundary. 0x1.fffffffffffff7p1023 rounds down
    // to DBL_MAX, while the same digits ending in 8 are a tie that rounds to even, and so to
    // infinity. 9007199254740993 is 2^53 + 1, a tie that becomes 9007199254740992. Exponents just
    // past the int range test the exponent reading itself, and 123456789012345678901234567890e-340
    // is a nonzero subnormal only because its 30 digits offset the exponent.
    static const std::vector<std::string> edges = {
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "-1.8e308",
        "0x1.fffffffffffffp1023", "0x1.fffffffffffff7p1023", "0x1.fffffffffffff8p1023", "0x2p1023",
        "2.2250738585072009e-308", "2.2250738585072011e-308", "2.2250738585072012e-308", "2.2250738585072014e-308",
        "2.2250738585072015e-308", "0x0.fffffffffffff8p-1022", "0x0.fffffffffffffp-1022", "0x1.0000000000001p-1022",
        "4.9406564584124654e-324", "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-324",
        "-3e-324", "0x0.0000000000001p-1022", "0x0.00000000000008p-1022", "0x0.00000000000018p-1022",
        "0x1p-1075", "0x1.0000000000001p-1075", "1e-320", "1.5e-310", "0.1e-307",
        "0." + std::string(400, '0') + "1", "1" + std::string(400, '0'), "1" + std::string(308, '0') + ".5",
        "0x" + std::string(300, 'f'), "0x0." + std::string(300, '0') + "1",
        "123456789012345678901234567890e-340", "1e2147483648", "1e-2147483649", "1e+0000000000000000000000001",
        "9007199254740993", "0x1.00000000000008p0", "0x1.000000000000081p0", "infinity", "INFINITYx", "infinit",
        "nan()", "nan(_)", "nan(-)", "NAN(0x1f)", "+nan(abc", " -inf", "0x1P-3", "0x1.P+3", "0x.1e1",
    };
    return edges;
}

TEST(CLocaleNumbersAgainstTheCLibrary, DoublesReadAsStrtod)
{
    // Whole words are single pieces so that four are enough for the long forms: "inf" and "inity"
    // make infinity, and "nan", "(", "1", ")" make a complete nan(1).
    const std::vector<std::string> pieces = {"0", "1", "9", "a", "f", "x", "X", "p", "e", ".",
                                             "-", "+", " ", "\v", "inf", "inity", "nan", "(", ")"};
    // Stops at the first mismatch, as a single error in the scan could otherwise be reported for
    // thousands of texts.
    for (const std::string& text : Combinations(pieces, 4))
        ASSERT_NO_FATAL_FAILURE(ExpectDoubleAsStrtod(text));
    for (const std::string& text : DoubleEdges())
        ASSERT_NO_FATAL_FAILURE(ExpectDoubleAsStrtod(text));
}

TEST(CLocaleNumbersAgainstTheCLibrary, DoublesReadAsStrtodUnderADecimalCommaLocale)
{
    const korvex::test::ScopedDecimalCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // The expected side still reads with the C locale object, so only ScanCDouble is exposed to
    // the changed process locale.
    for (const std::string& text : DoubleEdges())
        ASSERT_NO_FATAL_FAILURE(ExpectDoubleAsStrtod(text));
}

TEST(CLocaleNumbersAgainstTheCLibrary, IntegersReadAsStrtollAndWcstoll)
{
    // Chosen so that the bases disagree: 9 ends an octal number, a and f are digits in base 16 but
    // not in 10, and z is a digit only in base 36. With 30941 texts and six bases, each checked
    // narrow and wide, four pieces is already a large run.
    const std::vector<std::string> pieces = {"0", "1", "7", "9", "a", "f", "z", "x", "X", "-", "+", " ", "\t"};
    const int bases[] = {0, 2, 8, 10, 16, 36};
    for (const std::string& text : Combinations(pieces, 4))
        for (int base : bases)
            ASSERT_NO_FATAL_FAILURE(ExpectIntegerAsStrtoll(text, base));
    // Each limit is read in all six bases, so one text can clamp in one base and end early in
    // another. 18446744073709551616 is 2^64, which would wrap to 0 in a 64-bit accumulator without
    // an overflow check. 1y2p0ij32e8e7 is LLONG_MAX in base 36, and the negative text ending in e8
    // is LLONG_MIN.
    const std::string limits[] = {"9223372036854775807", "9223372036854775808", "-9223372036854775808",
                                  "-9223372036854775809", "18446744073709551615", "18446744073709551616",
                                  "-18446744073709551616", "0x8000000000000000", "-0x8000000000000000",
                                  "-0x8000000000000001", "0777777777777777777777", "01000000000000000000000",
                                  "1y2cwp5qhw0j3", "1y2p0ij32e8e7", "-1y2p0ij32e8e8", std::string(100, '9')};
    for (const std::string& text : limits)
        for (int base : bases)
            ASSERT_NO_FATAL_FAILURE(ExpectIntegerAsStrtoll(text, base));
}

} // namespace
