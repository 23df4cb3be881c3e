#pragma once
// The polygons of drawing elements as the host reads them from a memo: 1-based
// points, contour ends (entry 0 is 0, entry i the last point of contour i), arcs
// and vertex ids. Counts are checked against the handles' sizes, so a memo that
// claims more than it holds is refused, never read past its end.
#include <vector>

#include "Api/DrawingTypes.h"
#include "Api/Geometry.h"
#include "GS/Blocks.h"
#include "GS/GSTypes.h"

namespace HostRuntime {

// How many items of T the handle holds; 0 for none.
template <typename T>
std::size_t HandleItemCount(T** handle)
{
    return GS::GetHandleSize(reinterpret_cast<GSConstHandle>(handle)) / sizeof(T);
}

// The handle's items; none for no handle.
template <typename T>
std::vector<T> HandleItems(T** handle)
{
    const std::size_t count = HandleItemCount(handle);
    return count == 0 ? std::vector<T>() : std::vector<T>(*handle, *handle + count);
}

struct DrawingPolygon {
    std::vector<std::vector<Host::Coord>> contours; // each as given, closing point included
    std::vector<Host::PolyArc> arcs;
};

// The polygon of the handles with the counts; false when a count is negative,
// beyond its handle, or the contour ends do not rise to the coordinate count.
bool ReadDrawingPolygon(Host::Coord** coords, Int32** contourEnds, Host::PolyArc** arcs, Int32 coordCount,
    Int32 contourCount, Int32 arcCount, DrawingPolygon& polygon);
// The counts that the handles' sizes give: coordinates size/16 - 1, contour ends
// size/4 - 1, arcs size/16.
void CountsFromHandles(Host::Coord** coords, Int32** contourEnds, Host::PolyArc** arcs, Int32& coordCount,
    Int32& contourCount, Int32& arcCount);
// Whether two segments of one contour that are not neighbours cross or touch.
bool SelfCrossing(const std::vector<Host::Coord>& contour);

} // namespace HostRuntime
