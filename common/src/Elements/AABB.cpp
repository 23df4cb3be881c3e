/*
 * Grows a box by one point, each axis on its own. A bound only ever moves outwards, so the order
 * in which points are added does not matter.
 */
#include "Elements/AABB.h"

namespace {

void LowerTo(double& minimum, double coordinate, double margin)
{
    if (coordinate != std::numeric_limits<double>::lowest() && coordinate - margin < minimum)
        minimum = coordinate - margin;
}

void RaiseTo(double& maximum, double coordinate, double margin)
{
    // A coordinate of 2 with margin 0.5 raises a maximum of 1 to 2.5.
    if (coordinate != std::numeric_limits<double>::max() && coordinate + margin > maximum)
        maximum = coordinate + margin;
}

} // namespace

AABB& AABB::AddPoint(const Point3DKX& point, double margin)
{
    LowerTo(minX, point.x, margin);
    LowerTo(minY, point.y, margin);
    LowerTo(minZ, point.z, margin);
    RaiseTo(maxX, point.x, margin);
    RaiseTo(maxY, point.y, margin);
    RaiseTo(maxZ, point.z, margin);
    return *this;
}
