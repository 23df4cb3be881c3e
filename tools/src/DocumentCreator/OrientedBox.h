#pragma once
// The box of a polygon with heights, turned to the direction of its first edge:
// the polygon's points (1-based, entry 0 unused) turned by minus that angle, their
// extents taken, and the box's centre turned back.
#include <vector>

#include "Api/Geometry.h"
#include "Elements/Point3DKX.h"

struct OrientedBox {
    Point3DKX centre;
    double extentZ = 0.0;
    double extentX = 0.0;
    double extentY = 0.0;
    // Of the first edge (from point 1 to point 2; 0 when they coincide), plus the extra angle.
    double angle = 0.0;

    // The box of the points 1 .. count of the two lists; an empty box for fewer than one point.
    static OrientedBox Of(const std::vector<Host::Coord>& points, const std::vector<double>& heights,
        double extraAngle = 0.0);
};
