#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Spline/SplineSampling.h"

namespace {

using ControlPoints = std::vector<Point3DKX>;

// A cubic B-spline evaluated by its basis functions (Cox-de Boor), apart from the
// sampling's own evaluation.
Point3DKX Evaluate(const ControlPoints& points, const std::vector<double>& knots, double u)
{
    const size_t n = points.size();
    // Degree-0 basis on the span holding u (the last non-empty span for its end).
    std::vector<double> basis(knots.size() - 1, 0.0);
    size_t span = 3;
    while (span + 1 < n && !(u < knots[span + 1]))
        ++span;
    basis[span] = 1.0;
    for (size_t degree = 1; degree <= 3; ++degree)
        for (size_t i = 0; i + degree + 1 < knots.size(); ++i) {
            double value = 0.0;
            if (knots[i + degree] != knots[i])
                value += (u - knots[i]) / (knots[i + degree] - knots[i]) * basis[i];
            if (knots[i + degree + 1] != knots[i + 1])
                value += (knots[i + degree + 1] - u) / (knots[i + degree + 1] - knots[i + 1]) * basis[i + 1];
            basis[i] = value;
        }
    Point3DKX result;
    for (size_t i = 0; i < n; ++i) {
        result.x += basis[i] * points[i].x;
        result.y += basis[i] * points[i].y;
        result.z += basis[i] * points[i].z;
    }
    return result;
}

TEST(SplineSampling, TwoEqualSegmentsGiveElevenPointsEach)
{
    // Symmetric control points over uniform interior knots: two spans of equal length.
    const ControlPoints points{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 0}};
    const std::vector<double> knots{0, 0, 0, 0, 1, 2, 2, 2, 2};
    const TSplineSamples samples = SampleSpline(points, knots);
    EXPECT_FALSE(samples.polygon);
    ASSERT_EQ(22u, samples.points.size());
    // The ends of a clamped spline are its end control points; spans meet twice.
    EXPECT_NEAR(0.0, samples.points.front().x, 1e-12);
    EXPECT_NEAR(4.0, samples.points.back().x, 1e-12);
    EXPECT_NEAR(samples.points[10].x, samples.points[11].x, 1e-12);
    EXPECT_NEAR(samples.points[10].y, samples.points[11].y, 1e-12);
    for (size_t i = 0; i < 22; ++i) {
        const double u = (i < 11 ? 0.0 : 1.0) + static_cast<double>(i % 11) / 10.0;
        const Point3DKX expected = Evaluate(points, knots, u);
        EXPECT_NEAR(expected.x, samples.points[i].x, 1e-9) << i;
        EXPECT_NEAR(expected.y, samples.points[i].y, 1e-9) << i;
    }
}

// The length of the span [from, to] along ten chords.
double SpanLength(const ControlPoints& points, const std::vector<double>& knots, double from, double to)
{
    double length = 0.0;
    Point3DKX previous = Evaluate(points, knots, from);
    for (int i = 1; i <= 10; ++i) {
        const Point3DKX next = Evaluate(points, knots, from + (to - from) * i / 10.0);
        length += std::hypot(next.x - previous.x, next.y - previous.y);
        previous = next;
    }
    return length;
}

TEST(SplineSampling, CountsFollowTheLongestSpan)
{
    // A short span and a long one: the short one gets fewer points, 4 at least.
    const ControlPoints points{{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    const std::vector<double> knots{0, 0, 0, 0, 1, 2, 2, 2, 2};
    const double first = SpanLength(points, knots, 0, 1);
    const double second = SpanLength(points, knots, 1, 2);
    ASSERT_LT(first, second);
    const size_t shortCount = std::max<size_t>(3, static_cast<size_t>(10 * first / second));
    const TSplineSamples samples = SampleSpline(points, knots);
    EXPECT_FALSE(samples.polygon);
    EXPECT_EQ(shortCount + 1 + 11, samples.points.size());
    EXPECT_LT(shortCount, 10u);
}

TEST(SplineSampling, OddInputs)
{
    const ControlPoints three{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    EXPECT_TRUE(SampleSpline(three, {0, 0, 0, 0, 1, 1, 1}).points.empty());
    EXPECT_TRUE(SampleSpline(three, {0, 1}).points.empty()); // a cubic under 4 points: nothing
    EXPECT_TRUE(SampleSpline({}, {}).points.empty());

    // Degree 2: the control polygon.
    const TSplineSamples quadratic = SampleSpline(three, {0, 0, 0, 1, 1, 1}, 2);
    EXPECT_TRUE(quadratic.polygon);
    ASSERT_EQ(3u, quadratic.points.size());
    EXPECT_EQ(1.0, quadratic.points[1].y);

    const ControlPoints four{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    // A short knot list, a decreasing one and a NaN knot: the control polygon.
    for (const std::vector<double>& knots : {std::vector<double>{0, 0, 0, 0, 1, 1, 1},
             std::vector<double>{0, 0, 0, 0, 1, 1, 0.5, 1}, std::vector<double>{0, 0, 0, 0,
                 std::numeric_limits<double>::quiet_NaN(), 1, 1, 1}}) {
        const TSplineSamples samples = SampleSpline(four, knots);
        EXPECT_TRUE(samples.polygon);
        EXPECT_EQ(4u, samples.points.size());
    }

    // All points equal: every span has length 0, each gets the minimum 3 (4 points).
    const ControlPoints same(5, Point3DKX{2, 3, 0});
    const TSplineSamples flat = SampleSpline(same, {0, 0, 0, 0, 1, 2, 2, 2, 2});
    EXPECT_FALSE(flat.polygon);
    ASSERT_EQ(8u, flat.points.size());
    for (const Point3DKX& point : flat.points)
        EXPECT_EQ(2.0, point.x);

    // A repeated interior knot: the empty span and the one before it give nothing.
    const ControlPoints six{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}};
    const TSplineSamples repeated = SampleSpline(six, {0, 0, 0, 0, 1, 1, 2, 3, 3, 3});
    // Spans [0,1] (before the empty one) and [1,1] give nothing: [1,2] remains.
    EXPECT_FALSE(repeated.polygon);
    EXPECT_EQ(11u, repeated.points.size());
    EXPECT_NEAR(Evaluate(six, {0, 0, 0, 0, 1, 1, 2, 3, 3, 3}, 1.0).x, repeated.points.front().x, 1e-9);

    EXPECT_EQ(3, SplineDegreeFromCounts(4, 8));
    EXPECT_EQ(2, SplineDegreeFromCounts(4, 7));
}

} // namespace
