// Meshes through ACAPI_Element_Create: the polygon with its heights (one per
// point, 1-based like the points, entry 0 unused), the vertex ids, and the level
// lines (points with heights; per line the running count of its points). A
// contour is kept without its closing point, its heights alike.
#include "Runtime/MeshElements.h"

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Runtime/DrawingPolygons.h"

namespace HostRuntime {

namespace {

// The level lines of the memo; false when the ends do not rise within the points.
bool ReadLevelLines(const API_ElementMemo& memo, std::vector<std::vector<Host::Coord3>>& lines)
{
    lines.clear();
    const std::size_t points = HandleItemCount(memo.meshLevelCoords);
    const std::size_t ends = HandleItemCount(memo.meshLevelEnds);
    std::size_t from = 0;
    for (std::size_t line = 0; line < ends; ++line) {
        const Int32 end = (*memo.meshLevelEnds)[line];
        if (end < 0 || static_cast<std::size_t>(end) <= from || static_cast<std::size_t>(end) > points)
            return false;
        auto& made = lines.emplace_back();
        for (std::size_t i = from; i < static_cast<std::size_t>(end); ++i)
            made.push_back((*memo.meshLevelCoords)[i].c);
        from = static_cast<std::size_t>(end);
    }
    return true;
}

// The heights of each contour, laid out as the contours' points (closing points included).
bool ReadContourHeights(const API_ElementMemo& memo, const DrawingPolygon& polygon,
    std::vector<std::vector<double>>& heights)
{
    std::size_t total = 0;
    for (const auto& contour : polygon.contours)
        total += contour.size();
    if (memo.heights == nullptr || HandleItemCount(memo.heights) < total + 1)
        return false;
    std::size_t next = 1;
    for (const auto& contour : polygon.contours) {
        heights.emplace_back(*memo.heights + next, *memo.heights + next + contour.size());
        next += contour.size();
    }
    return true;
}

} // namespace

GSErrCode TakeMesh(HostProject::Project& project, const API_Element& record, const API_ElementMemo* memo,
    HostProject::ProjectElement& element)
{
    if (memo == nullptr)
        return APIERR_BADPARS;
    DrawingPolygon polygon;
    std::vector<std::vector<double>> heights;
    std::vector<std::vector<Host::Coord3>> levelLines;
    if (record.mesh.arcCount != 0 ||
        !ReadDrawingPolygon(memo->coords, memo->contourEnds, memo->arcs, record.mesh.coordCount,
            record.mesh.contourCount, 0, polygon) ||
        !ReadContourHeights(*memo, polygon, heights) || !ReadLevelLines(*memo, levelLines))
        return APIERR_BADPARS;
    if (project.Drawing().forcedIrregular > 0) {
        --project.Drawing().forcedIrregular;
        return APIERR_IRREGULARPOLY;
    }
    for (const std::vector<Host::Coord>& contour : polygon.contours)
        if (contour.size() < 4)
            return APIERR_BADPARS;
    for (std::size_t i = 0; i < polygon.contours.size(); ++i) {
        std::vector<Host::Coord>& contour = polygon.contours[i];
        if (SelfCrossing(contour))
            return APIERR_IRREGULARPOLY;
        if (contour.front() == contour.back()) {
            contour.pop_back();
            heights[i].pop_back();
        }
    }
    element.contours = std::move(polygon.contours);
    element.heights = std::move(heights);
    element.levelLines = std::move(levelLines);
    element.drawingContent.vertexIds = HandleItems(memo->vertexIds);
    return NoError;
}

} // namespace HostRuntime
