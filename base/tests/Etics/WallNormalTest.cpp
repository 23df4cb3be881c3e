// The outward normal of a wall from its reference line, flip and slant.
#include <cmath>
#include <numbers>
#include <ostream>

#include <gtest/gtest.h>

#include "Etics/WallNormal.h"

namespace {

using KorvexBase::WallNormal;

// One row of the table: the wall data that go into the normal, and the normal expected.
struct NormalCase {
    const char* name;
    Host::Coord begin;
    Host::Coord end;
    bool flipped;
    double slant;
    Point3DKX expected;
};

// GoogleTest finds this function through the type's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const NormalCase& c, std::ostream* out)
{
    *out << c.name;
}

Host::WallData Wall(const NormalCase& c)
{
    Host::WallData wall;
    wall.begin = c.begin;
    wall.end = c.end;
    wall.flipped = c.flipped;
    wall.slant = c.slant;
    return wall;
}

constexpr double kVertical = std::numbers::pi / 2.0;
const double kHalf = std::sqrt(0.5);

// The direction of the reference line is turned a quarter to the left, so (1, 0) gives (0, 1), and
// a flip negates x and y. The slant scales that part by its sine and sets z to minus its cosine:
// π/4 gives z = -0.707 and 3π/4 gives +0.707. A flip leaves z alone, and a line of zero length
// gives the zero vector.
const NormalCase kCases[] = {
    {"along x", {0, 0}, {5, 0}, false, kVertical, {0, 1, 0}},
    {"along y", {0, 0}, {0, 3}, false, kVertical, {-1, 0, 0}},
    {"flipped", {0, 0}, {5, 0}, true, kVertical, {0, -1, 0}},
    // Directions just above 0 and just below 2π (the angle is taken in [0, 2π)).
    {"just above zero", {0, 0}, {1, 1e-9}, false, kVertical, {-1e-9, 1, 0}},
    {"just below two pi", {0, 0}, {1, -1e-9}, false, kVertical, {1e-9, 1, 0}},
    {"pointing down the y axis", {2, 2}, {2, -2}, false, kVertical, {1, 0, 0}},
    // Slanted 45 degrees either way from vertical: the normal tilts down or up.
    {"slant of 45 degrees", {0, 0}, {4, 0}, false, std::numbers::pi / 4.0, {0, kHalf, -kHalf}},
    {"slant of 135 degrees", {0, 0}, {4, 0}, false, 3.0 * std::numbers::pi / 4.0, {0, kHalf, kHalf}},
    {"slanted and flipped", {0, 0}, {4, 0}, true, std::numbers::pi / 4.0, {0, -kHalf, -kHalf}},
    {"zero length", {1, 1}, {1, 1}, false, kVertical, {0, 0, 0}},
};

class WallNormalTest : public testing::TestWithParam<NormalCase> {};

TEST_P(WallNormalTest, IsTheTurnedAndTiltedReferenceLine)
{
    const Point3DKX normal = WallNormal(Wall(GetParam()));
    // The tolerance lies well below the 1e-9 of the two near-axis cases, so their small x
    // component is checked too.
    EXPECT_NEAR(normal.x, GetParam().expected.x, 1e-12);
    EXPECT_NEAR(normal.y, GetParam().expected.y, 1e-12);
    EXPECT_NEAR(normal.z, GetParam().expected.z, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Walls, WallNormalTest, testing::ValuesIn(kCases), [](const auto& info) {
    // GoogleTest accepts just letters, digits and underscores in these names, so case names must
    // still differ after the replacement.
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
