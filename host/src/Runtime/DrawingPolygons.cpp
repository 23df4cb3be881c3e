/*
 * Turns a memo's raw polygon handles into separate contours and tests a contour for self-crossing.
 * CountsFromHandles can supply the counts that ReadDrawingPolygon then checks against the handle
 * sizes before it copies anything. The crossing test compares pairs of segments by the signs of
 * cross products, with exact comparisons and no tolerance.
 */
#include "Runtime/DrawingPolygons.h"

#include <algorithm>

#include "GS/Blocks.h"

namespace HostRuntime {

namespace {

// Positive when c lies left of the line from a to b, negative when right, zero when the three are
// collinear.
double Cross(const Host::Coord& a, const Host::Coord& b, const Host::Coord& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Tests only the bounding box, so it is meaningful only for a p already known to be collinear with
// a and b.
bool OnSegment(const Host::Coord& a, const Host::Coord& b, const Host::Coord& p)
{
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

bool SegmentsMeet(const Host::Coord& a, const Host::Coord& b, const Host::Coord& c, const Host::Coord& d)
{
    const double d1 = Cross(c, d, a);
    const double d2 = Cross(c, d, b);
    const double d3 = Cross(a, b, c);
    const double d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // A zero product puts an end point on the other segment's line; this catches touching and
    // collinear overlap.
    return (d1 == 0 && OnSegment(c, d, a)) || (d2 == 0 && OnSegment(c, d, b)) || (d3 == 0 && OnSegment(a, b, c)) ||
           (d4 == 0 && OnSegment(a, b, d));
}

} // namespace

bool ReadDrawingPolygon(Host::Coord** coords, Int32** contourEnds, Host::PolyArc** arcs, Int32 coordCount,
    Int32 contourCount, Int32 arcCount, DrawingPolygon& polygon)
{
    polygon = DrawingPolygon{};
    // Coordinates and contour ends need one item more than their count because entry 0 is not a
    // point or contour.
    if (coordCount < 1 || contourCount < 1 || arcCount < 0 || HandleItemCount(coords) < std::size_t(coordCount) + 1 ||
        HandleItemCount(contourEnds) < std::size_t(contourCount) + 1 || HandleItemCount(arcs) < std::size_t(arcCount))
        return false;
    Int32 previous = (*contourEnds)[0];
    if (previous != 0 || (*contourEnds)[contourCount] != coordCount)
        return false;
    for (Int32 contour = 1; contour <= contourCount; ++contour) {
        const Int32 end = (*contourEnds)[contour];
        if (end <= previous || end > coordCount)
            return false;
        // With ends 0, 5, 9 the contours take points 1 to 5 and 6 to 9.
        polygon.contours.emplace_back(*coords + previous + 1, *coords + end + 1);
        previous = end;
    }
    if (arcCount > 0)
        polygon.arcs.assign(*arcs, *arcs + arcCount);
    return true;
}

void CountsFromHandles(Host::Coord** coords, Int32** contourEnds, Host::PolyArc** arcs, Int32& coordCount,
    Int32& contourCount, Int32& arcCount)
{
    // Without a handle this gives -1, which ReadDrawingPolygon refuses.
    coordCount = static_cast<Int32>(HandleItemCount(coords)) - 1;
    contourCount = static_cast<Int32>(HandleItemCount(contourEnds)) - 1;
    arcCount = static_cast<Int32>(HandleItemCount(arcs));
}

bool SelfCrossing(const std::vector<Host::Coord>& contour)
{
    const std::size_t segments = contour.size() < 2 ? 0 : contour.size() - 1;
    const bool closed = segments > 2 && contour.front() == contour.back();
    // Starting j at i + 2 leaves out neighbours, which always share a point.
    for (std::size_t i = 0; i < segments; ++i)
        for (std::size_t j = i + 2; j < segments; ++j) {
            if (closed && i == 0 && j == segments - 1)
                continue; // the closing segment meets the first at the start point
            if (SegmentsMeet(contour[i], contour[i + 1], contour[j], contour[j + 1]))
                return true;
        }
    return false;
}

} // namespace HostRuntime
