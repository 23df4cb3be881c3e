/*
 * Checks that the orientation and in-circle predicates return the exact sign for integer
 * coordinates up to the largest allowed one. Orientation is tested against signs worked out by
 * hand, the in-circle test also against a determinant computed with GMP integers, which cannot
 * overflow or round. Fixed rows cover points on a line or circle and one step off it; a seeded
 * random run then covers many sizes and positions.
 */
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <random>

#include "Ifc/ExactPredicates.h"

namespace {

using Terrain::GridPoint;
using Terrain::InCircle;
using Terrain::Orientation;

// Goes through decimal text because `mpz_class` has no constructor for long long, which is what
// int64_t is on some platforms.
mpz_class Big(int64_t value)
{
    return mpz_class(std::to_string(value));
}

// The in-circle determinant's sign in arbitrary precision.
int ReferenceInCircle(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d)
{
    // Taking d as the origin leaves a three-by-three determinant. It is positive for d inside the
    // circle when a, b, c run counter-clockwise.
    const mpz_class adx = Big(a.x) - Big(d.x), ady = Big(a.y) - Big(d.y);
    const mpz_class bdx = Big(b.x) - Big(d.x), bdy = Big(b.y) - Big(d.y);
    const mpz_class cdx = Big(c.x) - Big(d.x), cdy = Big(c.y) - Big(d.y);
    const mpz_class det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy)
        + (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return sgn(det);
}

constexpr int64_t kMax = Terrain::kMaxCoordinate;

TEST(ExactPredicates, OrientationAtTheEdgeOfTheRange)
{
    // The collinear row relies on `kMax` being even: kMax * (kMax/2 - 1) and (kMax - 2) * (kMax/2)
    // are then equal. Moving c by one step in y changes their difference by just `kMax`, while the
    // products themselves are near kMax²/2.
    const struct {
        const char* name;
        GridPoint a, b, c;
        int expected;
    } rows[] = {
        {"collinear across the range", {0, 0}, {kMax, kMax - 2}, {kMax / 2, kMax / 2 - 1}, 0},
        {"one step left", {0, 0}, {kMax, kMax - 2}, {kMax / 2, kMax / 2}, 1},
        {"one step right", {0, 0}, {kMax, kMax - 2}, {kMax / 2, kMax / 2 - 2}, -1},
        {"counter-clockwise corners", {kMax, 0}, {kMax, kMax}, {0, kMax}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, Orientation(row.a, row.b, row.c));
    }
}

TEST(ExactPredicates, InCircleIsExactWhereDoublesCannotTell)
{
    // Points at distance 5k from the centre (Pythagorean directions), so cocircular
    // exactly, with coordinates near 2^50.
    const int64_t k = int64_t(1) << 45, centre = int64_t(1) << 49;
    // The order is counter-clockwise, which makes inside +1; swapping two of the points would flip
    // the expected signs.
    const GridPoint a{centre + 5 * k, centre}, b{centre + 3 * k, centre + 4 * k}, c{centre - 4 * k, centre + 3 * k};
    // One step is small beside the squared radius 25k²: the inside row shortens the squared
    // distance by 6k - 1, the outside row lengthens it by 8k + 1.
    const struct {
        const char* name;
        GridPoint d;
        int expected;
    } rows[] = {
        {"on the circle", {centre - 3 * k, centre - 4 * k}, 0},
        {"one step inside", {centre - 3 * k + 1, centre - 4 * k}, 1},
        {"one step outside", {centre - 3 * k, centre - 4 * k - 1}, -1},
        {"on the circle at the bottom", {centre, centre - 5 * k}, 0},
        {"the centre", {centre, centre}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, InCircle(a, b, c, row.d));
        EXPECT_EQ(row.expected, ReferenceInCircle(a, b, c, row.d));
    }
}

TEST(ExactPredicates, InCircleAgreesWithArbitraryPrecisionNearTheCircle)
{
    // Four points of a square turned by a random angle about a random centre, the
    // fourth moved by at most one step: the determinant is zero or tiny beside its
    // terms, which reach 2^200.
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int64_t> centreCoordinate(kMax / 4, 3 * kMax / 4);
    // The bounds keep all points within 0 to `kMax`: a centre of at most 3/4 plus an arm of at
    // most 1/4 - 1 leaves exactly one step for the nudge, and likewise at the low end.
    std::uniform_int_distribution<int64_t> arm(1, kMax / 4 - 1);
    std::uniform_int_distribution<int64_t> nudge(-1, 1);
    int zero = 0;
    for (int round = 0; round < 20000; ++round) {
        const int64_t cx = centreCoordinate(random), cy = centreCoordinate(random);
        // Shifting by cycles of different length, 40 and 47, mixes large and tiny arms and varies
        // their ratio. In small squares a nudge of one step matters most.
        const int64_t p = arm(random) >> (round % 40), q = arm(random) >> (round % 47);
        // Quarter turns of (p, q) about the centre give (-q, p), (-p, -q) and (q, -p), so the
        // order is counter-clockwise.
        const GridPoint a{cx + p, cy + q}, b{cx - q, cy + p}, c{cx - p, cy - q};
        const GridPoint d{cx + q + nudge(random), cy - p + nudge(random)};
        const int expected = ReferenceInCircle(a, b, c, d);
        zero += expected == 0 ? 1 : 0;
        ASSERT_EQ(expected, InCircle(a, b, c, d)) << "round " << round;
    }
    // Both nudges are zero in about one round of nine, some 2200 of 20000, so this makes sure the
    // cocircular case really occurred often.
    EXPECT_GT(zero, 1000);
}

} // namespace
