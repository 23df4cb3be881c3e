/*
 * Measures a polygon in axes turned to its first edge and turns the centre back, so extentX runs
 * along that edge when the extra angle is 0.
 */
#include "DocumentCreator/OrientedBox.h"

#include <algorithm>
#include <cmath>

#include "Elements/AABB.h"

OrientedBox OrientedBox::Of(const std::vector<Host::Coord>& points, const std::vector<double>& heights,
    double extraAngle)
{
    OrientedBox box;
    if (points.size() < 2)
        return box;
    double direction = 0.0;
    if (points.size() > 2 && !(points[1] == points[2]))
        direction = std::atan2(points[2].y - points[1].y, points[2].x - points[1].x);
    box.angle = direction + extraAngle;
    const double c = std::cos(-box.angle);
    const double s = std::sin(-box.angle);
    AABB turned;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // A point without an entry in the heights counts as 0.
        const double z = i < heights.size() ? heights[i] : 0.0;
        turned.AddPoint({c * points[i].x - s * points[i].y, s * points[i].x + c * points[i].y, z}, 0.0);
    }
    box.extentX = turned.maxX - turned.minX;
    box.extentY = turned.maxY - turned.minY;
    box.extentZ = turned.maxZ - turned.minZ;
    const double cx = (turned.minX + turned.maxX) / 2.0;
    const double cy = (turned.minY + turned.maxY) / 2.0;
    // The inverse turn flips the signs of s. Points (0,0), (0,4), (-2,4) give an angle of 90
    // degrees, extents 4 and 2, and a turned centre (2,1) that becomes (-1,2).
    box.centre = Point3DKX{c * cx + s * cy, -s * cx + c * cy, (turned.minZ + turned.maxZ) / 2.0};
    return box;
}
