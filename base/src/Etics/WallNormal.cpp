/*
 * Gets the normal as the cross product of the wall's tilted upward vector and its reference line.
 */
#include "Etics/WallNormal.h"

#include <cmath>
#include <numbers>

#include "Thermal/ThermalGeometry.h"

namespace KorvexBase {

namespace {

// The direction angle of (x, y) in [0, 2π).
double DirectionAngle(double x, double y)
{
    const double angle = std::atan2(y, x);
    return angle < 0.0 ? angle + 2.0 * std::numbers::pi : angle;
}

} // namespace

Point3DKX WallNormal(const Host::WallData& wall)
{
    const Host::Coord& from = wall.flipped ? wall.end : wall.begin;
    const Host::Coord& to = wall.flipped ? wall.begin : wall.end;
    const Point3DKX direction{to.x - from.x, to.y - from.y, 0.0};
    const double theta = DirectionAngle(direction.x, direction.y);
    // An upright wall has slant π/2, so the tilt is 0 and the rise is (0, 0, 1); a line along (1,
    // 0, 0) then gives the normal (0, 1, 0). Swapping the factors of the cross product would
    // reverse it.
    const double tilt = wall.slant - std::numbers::pi / 2.0;
    const Point3DKX rise{std::sin(theta) * std::sin(tilt), -std::cos(theta) * std::sin(tilt), std::cos(tilt)};
    return Thermal::Unit(Thermal::Cross(rise, direction));
}

} // namespace KorvexBase
