// The box of a mesh polygon turned to its first edge.
#include <gmock/gmock.h>

#include <cmath>

#include "DocumentCreator/OrientedBox.h"

namespace {

TEST(OrientedBox, ARotatedRectangleGivesItsAngleExtentsAndCentre)
{
    const double angle = M_PI / 6;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Slot 0 is no corner: the box is taken from slot 1 on. With heights 0 to 4 by slot, that
    // leaves 1 to 4, so the extent is 3 and the centre 2.5; counting slot 0 would give 4 and 2.
    std::vector<Host::Coord> points{{-1, 0}};
    for (const auto& [x, y] : {std::pair{-2.0, -1.0}, {2.0, -1.0}, {2.0, 1.0}, {-2.0, 1.0}})
        points.push_back({10 + c * x - s * y, 5 + s * x + c * y});
    const OrientedBox box = OrientedBox::Of(points, {0, 1, 2, 3, 4});
    EXPECT_NEAR(box.angle, angle, 1e-12);
    EXPECT_NEAR(box.extentX, 4.0, 1e-12);
    EXPECT_NEAR(box.extentY, 2.0, 1e-12);
    EXPECT_NEAR(box.extentZ, 3.0, 1e-12);
    EXPECT_NEAR(box.centre.x, 10.0, 1e-12);
    EXPECT_NEAR(box.centre.y, 5.0, 1e-12);
    EXPECT_NEAR(box.centre.z, 2.5, 1e-12);
}

TEST(OrientedBox, CoincidingFirstPointsGiveAngleZeroAndAnExtraAngleIsAdded)
{
    // Slots 1 and 2 coincide, so the first edge has no direction. The extents then follow the
    // axes, 4 - 1 = 3 and 3 - 1 = 2, without slot 0.
    const std::vector<Host::Coord> points{{0, 0}, {1, 1}, {1, 1}, {4, 3}};
    const OrientedBox box = OrientedBox::Of(points, {});
    EXPECT_EQ(box.angle, 0.0);
    EXPECT_EQ(box.extentX, 3.0);
    EXPECT_EQ(box.extentY, 2.0);
    EXPECT_EQ(OrientedBox::Of(points, {}, 0.25).angle, 0.25);
}

} // namespace
