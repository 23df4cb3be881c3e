/*
 * Pins down the numeric conventions of the drawing geometry: the order in which transformations
 * compose, how a bounding box grows from empty, and how an elliptic arc turns its end points,
 * radii and flags into a signed sweep angle. Each test builds small values whose results can be
 * worked out by hand. Exact comparison is used where the arithmetic is exact, and a tolerance
 * where pi or trigonometry comes in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "Drawing/TACBoundingBox.h"
#include "Drawing/TACTransformation.h"
#include "Drawing/TEllypticArc.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Largest = std::numeric_limits<double>::max();

struct Mapped {
    double x, y;
};

Mapped Map(const TACTransformation& t, double x, double y)
{
    // Apply overwrites the coordinates it is given; x and y are copies here, so the caller's
    // values stay as they were.
    t.Apply(x, y);
    return {x, y};
}

TEST(TACTransformation, MapsAndComposesApplyingTheRightOperandFirst)
{
    const TACTransformation identity;
    EXPECT_EQ(1.0, identity.m00);
    EXPECT_EQ(1.0, identity.m11);
    EXPECT_EQ(0.0, identity.m10 + identity.m01 + identity.tx + identity.ty);

    // The values run m00, m10, m01, m11, tx, ty, so the fifth one moves x by 10.
    const TACTransformation shift{1, 0, 0, 1, 10, 0};
    const TACTransformation turn{0, 1, -1, 0, 0, 0}; // (x, y) -> (-y, x)
    const Mapped turned = Map(turn, 1, 0);
    EXPECT_EQ(0.0, turned.x);
    EXPECT_EQ(1.0, turned.y);

    // shift x turn turns first, then shifts; turn x shift shifts first.
    const Mapped shiftAfterTurn = Map(shift * turn, 1, 0);
    EXPECT_EQ(10.0, shiftAfterTurn.x);
    EXPECT_EQ(1.0, shiftAfterTurn.y);
    const Mapped turnAfterShift = Map(turn * shift, 1, 0);
    EXPECT_EQ(0.0, turnAfterShift.x);
    EXPECT_EQ(11.0, turnAfterShift.y);

    // The compound form must equal shift * turn. In the other order the shift itself would be
    // turned, from 10, 0 to 0, 10, and tx would be 0.
    TACTransformation composed = shift;
    composed *= turn;
    EXPECT_EQ(10.0, composed.tx);
    EXPECT_EQ(-1.0, composed.m01);
}

TEST(TACBoundingBox, StartsEmptyAndGrowsLikeABox)
{
    TACBoundingBox box;
    EXPECT_TRUE(box.IsEmpty());
    // The minimum starts at the largest double and the maximum at its negative, so the first point
    // replaces both.
    EXPECT_EQ(Largest, box.minX);
    EXPECT_EQ(-Largest, box.maxZ);
    EXPECT_EQ(0.0, box.extra);
    box.AddPoint({1, 2, 0}, 0);
    EXPECT_FALSE(box.IsEmpty());

    // The largest double as a coordinate never becomes a maximum.
    box.AddPoint({Largest, 3, 0}, 0);
    // The check is made per coordinate: x is passed over, yet y of the same point still raises
    // maxY to 3.
    EXPECT_EQ(1.0, box.maxX);
    EXPECT_EQ(3.0, box.maxY);
    box.extra = 0.5;
    const TACBoundingBox copy = box;
    EXPECT_EQ(0.5, copy.extra);
}

TEST(TEllypticArc, FromASweptAngle)
{
    // The radius follows from chord / (2 sin(angle / 2)), here 2 / 2 = 1. Exactly half a turn does
    // not yet count as a large arc.
    const TEllypticArc half(0, 0, 2, 0, Pi);
    EXPECT_NEAR(1.0, half.rx, 1e-12);
    EXPECT_NEAR(1.0, half.ry, 1e-12);
    EXPECT_FALSE(half.largeArc);
    EXPECT_TRUE(half.sweep);
    EXPECT_EQ(0.0, half.rotation);
    EXPECT_NEAR(Pi, half.GetArcAngle(), 1e-12);

    // A size above pi sets largeArc, and the negative sign clears sweep.
    const TEllypticArc large(0, 0, 2, 0, -1.5 * Pi);
    EXPECT_TRUE(large.largeArc);
    EXPECT_FALSE(large.sweep);
    EXPECT_NEAR(-1.5 * Pi, large.GetArcAngle(), 1e-9);

    const TEllypticArc small(0, 0, 1, 1, 0.5 * Pi);
    EXPECT_NEAR(0.5 * Pi, small.GetArcAngle(), 1e-12);
}

TEST(TEllypticArc, FromCentreNotation)
{
    // The start 1, 0 turned a quarter about the centre 0, 0 ends at 0, 1.
    const TEllypticArc arc = TEllypticArc::FromCenterNotation(1, 0, 0, 0, Pi / 2);
    EXPECT_NEAR(0.0, arc.x2, 1e-12);
    EXPECT_NEAR(1.0, arc.y2, 1e-12);
    EXPECT_NEAR(1.0, arc.rx, 1e-12);
    EXPECT_NEAR(Pi / 2, arc.GetArcAngle(), 1e-12);
}

TEST(TEllypticArc, RadiiAreAbsoluteAndTooShortRadiiSpanHalfACircle)
{
    const TEllypticArc negative(0, 0, 2, 0, -3, -4, 0.25, false, true);
    EXPECT_EQ(3.0, negative.rx);
    EXPECT_EQ(4.0, negative.ry);
    EXPECT_EQ(0.25, negative.rotation);

    const struct {
        const char* name;
        bool largeArc, sweep;
        double expected;
    } zeroRadii[] = {
        {"sweep", false, true, Pi},
        {"no sweep", false, false, -Pi},
        {"large, sweep", true, true, Pi},
    };
    // Radii too short for the chord grow until it is a diameter. Both arcs are then half circles,
    // so largeArc changes nothing and sweep alone gives the sign.
    for (const auto& c : zeroRadii) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.expected, TEllypticArc(0, 0, 2, 0, 0, 0, 0, c.largeArc, c.sweep).GetArcAngle(), 1e-12);
    }
}

// Regression: radii 0 and a zero chord computed 0 / 0 and gave NaN.
TEST(TEllypticArc, AZeroChordSweepsNothing)
{
    // The third arc has usable radii of 2, so the zero comes from the equal end points, whatever
    // the radii and flags.
    for (const TEllypticArc& arc : {TEllypticArc(1, 1, 1, 1, 0, 0, 0, false, true),
             TEllypticArc(1, 1, 1, 1, 0, 0, 0, true, false), TEllypticArc(1, 1, 1, 1, 2, 2, 0, true, true)}) {
        const double angle = arc.GetArcAngle();
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_EQ(0.0, angle);
    }
}

} // namespace
