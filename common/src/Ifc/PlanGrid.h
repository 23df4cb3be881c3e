#pragma once
// The plan positions of terrain points on the integer grid that the triangulation
// works on: x and y in steps of 0.1 mm (floor(10000 × (c − min) + 0.5), computed in
// double precision), counted from the smallest x and y of the points, so surveyed
// coordinates hundreds of kilometres from the origin keep their full resolution.
// Internal to the library.
#include <cstdint>
#include <vector>

#include "Elements/Point3DKX.h"
#include "Ifc/ExactPredicates.h"
#include "Platform/LargeBlockAllocator.h"

namespace Terrain {

// Grid steps per unit of the point coordinates (metres).
constexpr double kGridStepsPerUnit = 10000.0;

// Marks a point whose x or y is not a finite number: it has no place in the plan.
constexpr int64_t kUnplaced = -1;

// The grid points of a mesh, in a large block: a million points fill 16 MB at once.
using GridPoints = Platform::TLargeBlockVector<GridPoint>;

// One grid point per input point, in the same order; a point with a non-finite x or
// y gets kUnplaced in both coordinates. Throws KXException when the points spread
// over more than kMaxCoordinate grid steps, where the exact tests would not hold.
GridPoints QuantizePlan(const std::vector<Point3DKX>& points);

inline bool IsPlaced(const GridPoint& point)
{
    return point.x != kUnplaced;
}

} // namespace Terrain
