#pragma once
// The loops of path and hatch boundaries as the polygon builder needs them:
// cleaned of repeated points, counted, written into a host polygon (1-based
// points, contour ends, arcs, vertex ids), and nested into outer loops with
// their holes.
#include <cstdint>
#include <utility>
#include <vector>

#include "Api/Geometry.h"
#include "Drawing/TACBoundingBox.h"
#include "Drawing/TACSubPath.h"
#include "GS/GSTypes.h"

struct TACTransformation;

namespace PolygonLoops {

// Points closer than this in x and in y are one point.
constexpr double kSamePoint = 1e-7;
// The margin of the containment test.
constexpr double kContainment = 1e-5;

struct Dropped {
    int32_t coordinates = 0;
    int32_t arcs = 0;
};
// Drops the segments that repeat the point before them; what was dropped.
Dropped CleanLoop(TACSubPath& loop);

// The coordinates and arcs a loop declares: its segments with a point, and its
// arc segments and closing segments with an arc.
struct Counts {
    int32_t coordinates = 0;
    int32_t arcs = 0;
};
Counts CountLoop(const TACSubPath& loop);

// What writing the flagged loops makes: coordinates, contours, arcs, and the
// highest vertex id.
struct Tally {
    Int32 coordinates = 0;
    Int32 contours = 0;
    Int32 arcs = 0;
    Int32 highestId = 0;
};
// Where the polygon goes; each handle sized from a Tally of the same loops.
struct Handles {
    Host::Coord** coords = nullptr;
    Int32** contourEnds = nullptr;
    Host::PolyArc** arcs = nullptr;
    Int32** vertexIds = nullptr;
};
// Walks the flagged loops: counts only without `out`, else writes the points
// (transformed) and grows `box`. Both passes take the same steps, so a tally
// sizes the handles of the write exactly.
Tally WritePolygon(const std::vector<TACSubPath>& loops, const TACTransformation& transformation, const Handles* out,
    TACBoundingBox* box);

// (outer, inner) for every loop that lies inside another: the outer has at least
// 3 points, the inner at least one, the inner's box lies in the outer's, and
// every inner point is inside the outer or within kContainment of its edges.
std::vector<std::pair<int32_t, int32_t>> FindContainmentPairs(const std::vector<TACSubPath>& loops);
// The outer loops of the pairs in first-seen order, then their inner loops, then
// the rest.
std::vector<TACSubPath> ReorderLoops(const std::vector<TACSubPath>& loops,
    const std::vector<std::pair<int32_t, int32_t>>& pairs);
// The loops of each hatch: every loop not yet taken, with the loops paired with it.
std::vector<std::vector<int32_t>> GroupLoops(std::size_t loopCount, const std::vector<std::pair<int32_t, int32_t>>& pairs);

} // namespace PolygonLoops
