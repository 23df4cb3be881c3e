/*
 * Checks how an AABB grows as points are added. A new box is inverted, with the largest double as
 * its minimums and the lowest as its maximums, so that an ordinary first point replaces both.
 * Later tests pass those same sentinel values and NaN, which must not widen the box.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "Elements/AABB.h"

namespace {

constexpr double LargestCoordinate = std::numeric_limits<double>::max();
constexpr double Lowest = std::numeric_limits<double>::lowest();
const double NaN = std::numeric_limits<double>::quiet_NaN();

std::array<double, 6> Corners(const AABB& box)
{
    return {box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ};
}

TEST(AABB, StartsEmptyAndGrowsWithMargins)
{
    AABB box;
    EXPECT_EQ((std::array<double, 6>{LargestCoordinate, LargestCoordinate, LargestCoordinate, Lowest, Lowest, Lowest}), Corners(box));
    EXPECT_EQ(&box, &box.AddPoint({1, 2, 3}, 0.5));
    EXPECT_EQ((std::array<double, 6>{0.5, 1.5, 2.5, 1.5, 2.5, 3.5}), Corners(box));
    // The margin applies to the new point, not to the box again: 0 - 0.5 lowers the minimum x to
    // -0.5, 10 + 0.5 raises the maximum y to 10.5, and z stays.
    box.AddPoint({0, 10, 3}, 0.5);
    EXPECT_EQ((std::array<double, 6>{-0.5, 1.5, 2.5, 1.5, 10.5, 3.5}), Corners(box));
}

TEST(AABB, SentinelsAndNaNNeverWidenABox)
{
    const struct {
        const char* name;
        Point3DKX point;
        double margin;
    } cases[] = {
        {"largest x", {LargestCoordinate, 0, 0}, 0},
        {"lowest y", {0, Lowest, 0}, 0},
        {"NaN z", {0, 0, NaN}, 0},
        {"NaN margin", {5, 5, 5}, NaN},
        {"NaN everywhere", {NaN, NaN, NaN}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AABB box;
        box.AddPoint({0, 0, 0}, 0);
        box.AddPoint(c.point, c.margin);
        EXPECT_EQ((std::array<double, 6>{0, 0, 0, 0, 0, 0}), Corners(box));
    }
    // The largest x is ignored for the maximum only: for the minimum it is an
    // ordinary coordinate, and no smaller than the empty box's.
    AABB empty;
    empty.AddPoint({LargestCoordinate, 1, 1}, 0);
    EXPECT_EQ((std::array<double, 6>{LargestCoordinate, 1, 1, Lowest, 1, 1}), Corners(empty));
}

} // namespace
