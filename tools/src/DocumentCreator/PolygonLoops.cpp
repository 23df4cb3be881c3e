/*
 * Cleans the loops of a path, finds which lie inside which, and writes them as host polygon
 * contours. FindContainmentPairs yields (outer, inner) index pairs, which ReorderLoops uses for
 * sorting and GroupLoops for gathering. The pairs are positions in the list they were found in, so
 * they no longer fit once that list is reordered. Segments of kind 0 carry no point and are passed
 * over in counting, writing and containment alike.
 */
#include "DocumentCreator/PolygonLoops.h"

#include <algorithm>
#include <cmath>

#include "Drawing/TACTransformation.h"

namespace PolygonLoops {

namespace {

bool CarriesPoint(const TACPathSegment& segment)
{
    return segment.kind != 0;
}

// Compared axis by axis in plan; z plays no part.
bool SamePoint(const TACPathSegment& a, const TACPathSegment& b)
{
    return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

struct Point2 {
    double x;
    double y;
};

// An arc gives just its end point, so the containment test sees it as a straight chord.
std::vector<Point2> LoopPoints(const TACSubPath& loop)
{
    std::vector<Point2> points;
    for (const TACPathSegment& segment : loop.segments)
        if (CarriesPoint(segment))
            points.push_back({segment.x, segment.y});
    return points;
}

// Starts inside out so that the first point sets all four bounds. A box without points would pass
// as held by another, which is why FindContainmentPairs skips loops without points.
struct Box2 {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    void Add(const Point2& p)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    bool Holds(const Box2& other) const
    {
        return other.minX >= minX - kContainment && other.maxX <= maxX + kContainment &&
               other.minY >= minY - kContainment && other.maxY <= maxY + kContainment;
    }
};

double DistanceToSegment(const Point2& p, const Point2& a, const Point2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // The variable length is the squared length; a segment of no length gives t = 0, the distance
    // to a. The clamp keeps the nearest point on the segment: p (5,3) against (0,0) to (4,0) has t
    // = 20/16, cut to 1, so the distance is about 3.16.
    double t = length > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The crossing-number test, a point on or near an edge counting as inside.
bool PointInside(const Point2& p, const std::vector<Point2>& polygon)
{
    bool inside = false;
    // j trails i and begins at the last point, so the edge from last to first is tested too.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point2& a = polygon[i];
        const Point2& b = polygon[j];
        if (DistanceToSegment(p, a, b) <= kContainment)
            return true;
        // The height comparison also rules out b.y == a.y, so the divisor is not zero. For p (1,1)
        // in a square from 0 to 2, the edge at x = 2 flips the flag and the one at x = 0 does not,
        // which leaves p inside.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

struct LoopShape {
    std::vector<Point2> points;
    Box2 box;
};

} // namespace

Dropped CleanLoop(TACSubPath& loop)
{
    Dropped dropped;
    std::vector<TACPathSegment> kept;
    kept.reserve(loop.segments.size());
    const TACPathSegment* previous = nullptr;
    for (const TACPathSegment& segment : loop.segments) {
        if (!CarriesPoint(segment)) {
            kept.push_back(segment);
            continue;
        }
        // Measured against the last point kept, not the last one seen, so a run of tiny steps
        // still keeps a point once it has moved far enough.
        if (previous != nullptr && SamePoint(segment, *previous)) {
            ++dropped.coordinates;
            if (segment.kind == TACPathSegment::EEllipticArc)
                ++dropped.arcs;
            continue;
        }
        kept.push_back(segment);
        // This points into the loop's old segments, so they may be replaced only after the walk.
        previous = &segment;
    }
    loop.segments = std::move(kept);
    return dropped;
}

// An upper bound for what WritePolygon writes of the loop, since that skips a close before the
// first point and an arc at the start of a contour.
Counts CountLoop(const TACSubPath& loop)
{
    Counts counts;
    for (const TACPathSegment& segment : loop.segments) {
        if (!CarriesPoint(segment))
            continue;
        ++counts.coordinates;
        if (segment.kind == TACPathSegment::EEllipticArc ||
            (segment.kind == TACPathSegment::EClose && segment.arcAngle != 0.0))
            ++counts.arcs;
    }
    return counts;
}

// Without handles the same walk just counts, so a first run can tell the sizes needed. A closed
// square and a closed triangle give contour ends 0, 5, 9, nine coordinates and a highest id of 7,
// because a closing point repeats the id of its contour's first point.
Tally WritePolygon(const std::vector<TACSubPath>& loops, const TACTransformation& transformation, const Handles* out,
    TACBoundingBox* box)
{
    Tally tally;
    // Arc entries count from 0, while the coordinate indices they hold count from 1.
    const auto addArc = [&](Int32 index, double angle) {
        if (out != nullptr)
            (*out->arcs)[tally.arcs] = Host::PolyArc{index - 1, index, angle};
        ++tally.arcs;
    };
    for (const TACSubPath& loop : loops) {
        if (!loop.inside)
            continue;
        bool open = false;
        Int32 first = 0; // the index of the open contour's first point
        for (const TACPathSegment& segment : loop.segments) {
            if (!CarriesPoint(segment))
                continue;
            if (segment.kind == TACPathSegment::EClose) {
                if (!open)
                    continue; // nothing to close
                const Int32 index = ++tally.coordinates;
                if (out != nullptr) {
                    (*out->coords)[index] = (*out->coords)[first];
                    (*out->vertexIds)[index] = (*out->vertexIds)[first];
                }
                if (segment.arcAngle != 0.0)
                    addArc(index, segment.arcAngle);
                continue;
            }
            if (!open || segment.kind == TACPathSegment::EMove) {
                // This is the end of the contour before; for the first contour it fills entry 0.
                if (out != nullptr)
                    (*out->contourEnds)[tally.contours] = tally.coordinates;
                ++tally.contours;
                open = true;
                first = tally.coordinates + 1;
            }
            const Int32 index = ++tally.coordinates;
            const Int32 id = ++tally.highestId;
            double x = segment.x, y = segment.y;
            transformation.Apply(x, y);
            if (out != nullptr) {
                (*out->coords)[index] = Host::Coord{x, y};
                (*out->vertexIds)[index] = id;
            }
            if (box != nullptr)
                box->AddPoint({x, y, segment.z}, 0.0);
            // An arc needs a point before it in its contour.
            if (segment.kind == TACPathSegment::EEllipticArc && index > first)
                addArc(index, segment.arcAngle);
        }
    }
    if (out != nullptr)
        (*out->contourEnds)[tally.contours] = tally.coordinates;
    return tally;
}

std::vector<std::pair<int32_t, int32_t>> FindContainmentPairs(const std::vector<TACSubPath>& loops)
{
    std::vector<LoopShape> shapes(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) {
        shapes[i].points = LoopPoints(loops[i]);
        for (const Point2& p : shapes[i].points)
            shapes[i].box.Add(p);
    }
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // A loop of fewer than three points cannot hold another but may be held. Nesting gives a pair
    // for each level: A around B around C yields (A,B), (A,C) and (B,C). Two equal loops hold each
    // other, as points on an edge count as inside.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i].points.size() < 3)
            continue;
        for (std::size_t j = 0; j < shapes.size(); ++j) {
            if (i == j || shapes[j].points.empty() || !shapes[i].box.Holds(shapes[j].box))
                continue;
            const bool inside = std::all_of(shapes[j].points.begin(), shapes[j].points.end(),
                [&](const Point2& p) { return PointInside(p, shapes[i].points); });
            if (inside)
                pairs.emplace_back(static_cast<int32_t>(i), static_cast<int32_t>(j));
        }
    }
    return pairs;
}

// Loops that hold others come first, then the held ones, then the rest in their old order: pairs
// (2,0) and (2,3) among five loops give 2, 0, 3, 1, 4. A loop that is both holder and held goes
// with the holders.
std::vector<TACSubPath> ReorderLoops(const std::vector<TACSubPath>& loops,
    const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    std::vector<int32_t> order;
    std::vector<bool> placed(loops.size(), false);
    const auto place = [&](int32_t index) {
        if (!placed[index]) {
            placed[index] = true;
            order.push_back(index);
        }
    };
    for (const auto& pair : pairs)
        place(pair.first);
    for (const auto& pair : pairs)
        place(pair.second);
    for (std::size_t i = 0; i < loops.size(); ++i)
        place(static_cast<int32_t>(i));
    std::vector<TACSubPath> reordered;
    reordered.reserve(loops.size());
    for (const int32_t index : order)
        reordered.push_back(loops[index]);
    return reordered;
}

// A group is a loop and its direct partners not yet taken; partners of partners are not followed,
// so the order of the loops matters. Pairs (0,1), (0,2) give one group {0,1,2}, but (1,0), (1,2)
// give {0,1} and {2}. Each loop ends up in exactly one group.
std::vector<std::vector<int32_t>> GroupLoops(std::size_t loopCount, const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    std::vector<std::vector<int32_t>> partners(loopCount);
    for (const auto& [outer, inner] : pairs) {
        partners[outer].push_back(inner);
        partners[inner].push_back(outer);
    }
    std::vector<bool> used(loopCount, false);
    std::vector<std::vector<int32_t>> groups;
    for (std::size_t i = 0; i < loopCount; ++i) {
        if (used[i])
            continue;
        std::vector<int32_t> group{static_cast<int32_t>(i)};
        used[i] = true;
        for (const int32_t partner : partners[i])
            if (!used[partner]) {
                used[partner] = true;
                group.push_back(partner);
            }
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace PolygonLoops
