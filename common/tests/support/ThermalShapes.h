#pragma once
// Building shapes for the thermal converter's tests: upright prisms over a floor
// polygon (boxes, L-shapes), optionally turned about the vertical axis, with
// outward face normals.
#include <utility>
#include <vector>

#include "Thermal/Shape3DP.h"
#include "Thermal/ThermalConditions.h"

namespace korvex::test {

// The prism over the polygon (x, y pairs, counter-clockwise seen from above) from
// z0 to z1. Faces: the floor, the top, then one side per polygon edge (the side of
// the edge from point i to point i + 1 at position 2 + i).
Shape3DP Prism(const std::vector<std::pair<double, double>>& floor, double z0, double z1);
// The axis-aligned box from min to max.
Shape3DP Box(const Point3DKX& min, const Point3DKX& max);
// A side of a condition set with every row that makes it complete.
BoundaryConditions CompleteSide();
// The shape turned about the vertical axis through the origin by degrees
// (counter-clockwise seen from above), its outside normal too.
Shape3DP Turned(Shape3DP shape, double degrees);

} // namespace korvex::test
