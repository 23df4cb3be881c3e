/*
 * Places the points of a terrain mesh once, in the constructor, and then hands them out as host
 * polygon data, level lines, heights and a box. The order of the stored outline ties these
 * together: vertex id k written by FillPolygon is outline entry k - 1, and HeightOf reads ids back
 * by the same rule. IsFinite looks at the mesh itself, before placement.
 */
#include "DocumentCreator/MeshPolygon.h"

#include <cmath>

#include "Api/ElementTypes.h"
#include "Api/ErrorCodes.h"
#include "Drawing/TACTransformation.h"
#include "DocumentCreator/HostHandles.h"
#include "Ifc/GeoMesh.h"

namespace {

// The transformation acts in plan alone; z just loses the offset. The offset comes off last, so it
// is measured in the transformed coordinates, not in the mesh's own.
Host::Coord3 Placed(const Point3DKX& point, const TACTransformation& transformation, const Point3DKX& offset)
{
    double x = point.x;
    double y = point.y;
    transformation.Apply(x, y);
    return Host::Coord3{x - offset.x, y - offset.y, point.z - offset.z};
}

bool Finite(const Path3D& points)
{
    for (const Point3DKX& point : points)
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            return false;
    return true;
}

} // namespace

MeshPolygon::MeshPolygon(const GeoMesh& mesh, const TACTransformation& transformation, const Point3DKX& projectOffset)
{
    for (const Point3DKX& point : mesh.GetOutline())
        m_outline.push_back(Placed(point, transformation, projectOffset));
    for (const Point3DKX& point : mesh.GetInnerPoints())
        m_levelPoints.push_back(Placed(point, transformation, projectOffset));
}

bool MeshPolygon::IsFinite(const GeoMesh& mesh)
{
    return Finite(mesh.GetOutline()) && Finite(mesh.GetInnerPoints());
}

GSErrCode MeshPolygon::FillPolygon(API_ElementMemo& memo) const
{
    const Int32 n = OutlineCount();
    // A closed contour needs three points; the caller refuses fewer before this.
    if (n < 3)
        return APIERR_BADPARS;
    // Room for the unused entry 0, the n points and the closing point. With n = 4 that is 6
    // entries, the contour ends at 5 and the ids run 1, 2, 3, 4, 1.
    const std::size_t entries = static_cast<std::size_t>(n) + 2;
    memo.coords = NewItemsHandle<Host::Coord>(entries);
    memo.contourEnds = NewItemsHandle<Int32>(2);
    memo.vertexIds = NewItemsHandle<Int32>(entries);
    memo.heights = NewItemsHandle<double>(entries);
    // Handles made before the one that failed stay in the caller's memo.
    if (memo.coords == nullptr || memo.contourEnds == nullptr || memo.vertexIds == nullptr || memo.heights == nullptr)
        return APIERR_MEMFULL;
    (*memo.contourEnds)[1] = n + 1;
    (*memo.vertexIds)[0] = n;
    for (Int32 i = 0; i <= n; ++i) {
        const Host::Coord3& point = m_outline[static_cast<std::size_t>(i % n)];
        (*memo.coords)[i + 1] = Host::Coord{point.x, point.y};
        (*memo.heights)[i + 1] = point.z;
        (*memo.vertexIds)[i + 1] = i % n + 1;
    }
    return NoError;
}

GSErrCode MeshPolygon::FillLevelLines(API_ElementMemo& memo) const
{
    if (m_levelPoints.empty())
        return NoError;
    memo.meshLevelCoords = NewItemsHandle<Host::MeshLevelCoord>(m_levelPoints.size());
    memo.meshLevelEnds = NewItemsHandle<Int32>(m_levelPoints.size());
    if (memo.meshLevelCoords == nullptr || memo.meshLevelEnds == nullptr)
        return APIERR_MEMFULL;
    // These arrays fill from entry 0, unlike the outline's. An end is the number of points so far,
    // so three points give 1, 2, 3.
    for (std::size_t i = 0; i < m_levelPoints.size(); ++i) {
        (*memo.meshLevelCoords)[i].c = m_levelPoints[i];
        (*memo.meshLevelEnds)[i] = static_cast<Int32>(i + 1);
    }
    return NoError;
}

double MeshPolygon::HeightOf(Int32 ancestor, const Host::Coord& point) const
{
    // Vertex ids are 1-based positions in the outline.
    if (ancestor >= 1 && ancestor <= OutlineCount())
        return m_outline[static_cast<std::size_t>(ancestor - 1)].z;
    double best = 0.0;
    double height = 0.0;
    // The flag lets the first vertex in whatever its distance; without it the starting 0.0 could
    // not be beaten. An empty outline leaves the height at 0.0.
    bool first = true;
    for (const Host::Coord3& vertex : m_outline) {
        const double dx = vertex.x - point.x;
        const double dy = vertex.y - point.y;
        const double distance = dx * dx + dy * dy;
        if (first || distance < best) {
            best = distance;
            height = vertex.z;
            first = false;
        }
    }
    return height;
}

TACBoundingBox MeshPolygon::OutlineBox() const
{
    TACBoundingBox box;
    for (const Host::Coord3& point : m_outline)
        box.AddPoint({point.x, point.y, point.z}, 0.0);
    return box;
}
