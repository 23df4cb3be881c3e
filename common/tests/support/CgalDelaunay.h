#pragma once
// The Delaunay triangulation that CGAL builds of the same integer plan points that
// the terrain triangulation uses, as sets of vertex indices: the peer that tests
// compare with on point sets in general position.
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "Elements/Point3DKX.h"

namespace korvex::test {

std::set<std::array<int32_t, 3>> CgalDelaunayTriangles(const std::vector<Point3DKX>& points);

} // namespace korvex::test
