#pragma once
// Exact checks of a terrain triangulation against the points it was made from,
// on the same integer plan grid the triangulation uses: the triangle records are
// well formed; there are none only when the distinct points lie on one line;
// every triangle is clockwise; the triangles cover the convex hull of
// the distinct points once (every directed edge used once, the boundary one convex
// cycle whose area the triangles add up to); every distinct point is a vertex, so
// there are 2n - 2 - h triangles; and no point lies strictly inside the circumcircle
// of a triangle (checked edge by edge, which for a triangulation is the same).
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Elements/Point3DKX.h"
#include "Ifc/KXTriangle.h"

namespace korvex::test {

// The first problem found, or the empty text when there is none.
std::string CheckTriangulation(const std::vector<Point3DKX>& points, const std::vector<KXTriangle>& triangles);

// The triangles as sets of their vertex indices, sorted, for comparing triangulations.
std::set<std::array<int32_t, 3>> TriangleSet(const std::vector<KXTriangle>& triangles);

} // namespace korvex::test
