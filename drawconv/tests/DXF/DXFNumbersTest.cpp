/*
 * Pins down how group texts become numbers: DxfInt, DxfDouble and DxfHandle read a leading number
 * from text, and SaturatingTruncate brings a double into 32 bits. Malformed or oversized input
 * gives a defined value instead of an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DXF/DXFNumbers.h"
#include "support/ScopedDecimalCommaLocale.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(DXFNumbers, TextsToIntegersSaturate)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"42", 42},
        {"  -7", -7},
        {" +12x", 12},          // sign, digits, the rest ignored
        {"", 0},                // no digits
        {"abc", 0},
        {"99999999999", kMax},  // beyond 32 bits
        {"-99999999999", kMin},
        {"99999999999999999999999", kMax}, // beyond 64 bits too
        {"1e5", 1},
        {"\t\n 0", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, DxfInt(c.text)) << c.text;
}

// The fraction is cut towards zero, so -3.7 gives -3, not -4. NaN has no nearest integer and
// becomes 0.
TEST(DXFNumbers, DoublesTruncateWithSaturation)
{
    const struct {
        double value;
        int32_t result;
    } cases[] = {
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {1e300, kMax},
        {-1e300, kMin},
        {2147483647.9, kMax},
        {-2147483648.5, kMin},
        {16777215.9, 16777215},
        {-3.7, -3},
        {0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, SaturatingTruncate(c.value)) << c.value;
}

TEST(DXFNumbers, DoublesReadInTheCLocale)
{
    // Must be a named object, so that the comma locale lasts through all the checks below. Reading
    // "1,5" then stops at the comma and gives 1.
    korvex::test::ScopedDecimalCommaLocale comma;
    EXPECT_EQ(1.5, DxfDouble("1.5"));
    EXPECT_EQ(1.0, DxfDouble("1,5"));
    EXPECT_EQ(-250.0, DxfDouble("  -2.5e2xyz"));
    EXPECT_EQ(0.0, DxfDouble("abc"));
    EXPECT_EQ(0.0, DxfDouble(""));
    EXPECT_TRUE(std::isnan(DxfDouble("nan")));
    EXPECT_TRUE(std::isinf(DxfDouble("1e999")));
}

TEST(DXFNumbers, HandlesKeepSixtyFourBits)
{
    EXPECT_EQ(0x1A, DxfHandle("1A"));
    EXPECT_EQ(0x1a, DxfHandle("1a"));
    EXPECT_EQ(0x123456789ABCLL, DxfHandle("123456789ABC"));
    // These two differ only above the low 32 bits, which are 0x1A in both, so a 32-bit handle
    // would make them equal.
    EXPECT_NE(DxfHandle("100000001A"), DxfHandle("200000001A"));
    EXPECT_EQ(0, DxfHandle(""));
}

} // namespace
