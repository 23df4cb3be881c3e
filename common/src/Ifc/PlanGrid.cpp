/*
 * Maps terrain points to integer plan coordinates in two passes: the first finds the bounds of the
 * finite points and checks their spread, the second rounds each point relative to the minimum.
 */
#include "Ifc/PlanGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Diagnostics/exceptions.h"

namespace Terrain {
namespace {

bool HasPlace(const Point3DKX& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

int64_t GridCoordinate(double coordinate, double minimum)
{
    // Rounds to the nearest step: 5.00012 with a minimum of 5 gives floor(1.2 + 0.5) = 1.
    return static_cast<int64_t>(std::floor(kGridStepsPerUnit * (coordinate - minimum) + 0.5));
}

} // namespace

GridPoints QuantizePlan(const std::vector<Point3DKX>& points)
{
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const Point3DKX& point : points) {
        if (!HasPlace(point))
            continue;
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
    }
    const double limit = static_cast<double>(kMaxCoordinate);
    // With no placed point minX stays above maxX and the check is skipped. The negated comparison
    // also rejects a spread that overflows to infinity.
    if (minX <= maxX && !(kGridStepsPerUnit * (maxX - minX) < limit && kGridStepsPerUnit * (maxY - minY) < limit))
        throw KXException(0, "The terrain points spread too far apart to be triangulated");

    GridPoints grid(points.size(), GridPoint{kUnplaced, kUnplaced});
    for (size_t i = 0; i < points.size(); ++i) {
        if (HasPlace(points[i]))
            grid[i] = GridPoint{GridCoordinate(points[i].x, minX), GridCoordinate(points[i].y, minY)};
    }
    return grid;
}

} // namespace Terrain
