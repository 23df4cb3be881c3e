#include "Ifc/GeoMesh.h"

#include <array>

#include "Files/FileUtils.h"
#include "Ifc/DelaunayTriangulation.h"
#include "Ifc/PlanGrid.h"
#include "Ifc/TerrainPointText.h"

namespace {

KXTriangle MakeTriangle(int32_t index, int32_t a, int32_t b, int32_t c)
{
    KXTriangle triangle;
    triangle.edges[0] = KXTriangleEdge{a, b, -1};
    triangle.edges[1] = KXTriangleEdge{b, c, -1};
    triangle.edges[2] = KXTriangleEdge{c, a, -1};
    triangle.index = index;
    for (int32_t k = 0; k < 3; ++k)
        triangle.edge_ids[k] = 3 * index + k;
    triangle.vertices[0] = a;
    triangle.vertices[1] = b;
    triangle.vertices[2] = c;
    return triangle;
}

// The four corners of the box at z = 0, clockwise from its lower left corner.
Path3D BoxOutline(const AABB& box)
{
    return Path3D{Point3DKX{box.minX, box.minY, 0.0}, Point3DKX{box.minX, box.maxY, 0.0},
        Point3DKX{box.maxX, box.maxY, 0.0}, Point3DKX{box.maxX, box.minY, 0.0}};
}

} // namespace

int GeoMesh::LoadFromFile(const std::wstring& path, bool sort)
{
    m_filename = path;
    std::vector<Point3DKX> points;
    if (!Terrain::ParsePointText(CFileUtils::LoadFileToWString(path), sort, points))
        return kBadFile;
    m_bounds = AABB();
    for (const Point3DKX& point : points)
        m_bounds.AddPoint(point, 0.0);
    m_allPoints = Path3D(points.begin(), points.end());
    m_innerPoints = Path3D(std::make_move_iterator(points.begin()), std::make_move_iterator(points.end()));
    m_outline = BoxOutline(m_bounds);
    m_triangles.clear();
    return kLoaded;
}

bool GeoMesh::IsValid() const
{
    return !m_outline.empty();
}

void GeoMesh::SetAllPoints(const Path3D& points)
{
    m_allPoints = points;
}

void GeoMesh::SetOutline(const Path3D& outline)
{
    m_outline = outline;
}

void GeoMesh::SetBase(double x, double y, double z, double rotationZ) const
{
    m_baseX = x;
    m_baseY = y;
    m_baseZ = z;
    m_baseRotationZ = rotationZ;
}

bool GeoMesh::HasBaseOffset() const
{
    return m_baseX != 0.0 || m_baseY != 0.0;
}

const std::vector<KXTriangle>& GeoMesh::GetAsTriangles() const
{
    if (m_triangles.empty())
        Triangulate();
    return m_triangles;
}

// The triangulation's working storage is freed before the records are made, so
// the peak holds the records and a compact copy of the corners only.
void GeoMesh::Triangulate() const
{
    std::vector<std::array<uint32_t, 3>> corners;
    {
        const Terrain::DelaunayTriangulation triangulation(Terrain::QuantizePlan(m_allPoints));
        corners.reserve(triangulation.CountTriangles());
        triangulation.ForEachTriangle(
            [&corners](uint32_t a, uint32_t b, uint32_t c) { corners.push_back({a, b, c}); });
    }
    std::vector<KXTriangle> triangles;
    triangles.reserve(corners.size());
    for (const auto& [a, b, c] : corners) {
        triangles.push_back(MakeTriangle(static_cast<int32_t>(triangles.size()), static_cast<int32_t>(a),
            static_cast<int32_t>(b), static_cast<int32_t>(c)));
    }
    m_triangles = std::move(triangles);
}

std::unique_ptr<GeoMesh> GeoMesh::Copy() const
{
    auto copy = std::make_unique<GeoMesh>();
    copy->m_bounds = m_bounds;
    copy->m_outline = m_outline;
    copy->m_innerPoints = m_innerPoints;
    copy->m_allPoints = m_allPoints;
    copy->m_triangles = GetAsTriangles();
    copy->m_filename = m_filename;
    copy->SetBase(m_baseX, m_baseY, m_baseZ, m_baseRotationZ);
    return copy;
}
