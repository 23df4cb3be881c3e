/*
 * Loads surveyed points into a mesh and triangulates them only when the triangles are first asked
 * for. LoadFromFile parses into a local vector, derives box, paths and outline from it, and
 * empties the triangle list. GetAsTriangles fills that list through Triangulate, and Copy goes the
 * same way before duplicating it.
 */
#include "Ifc/GeoMesh.h"

#include "Files/FileUtils.h"
#include "Ifc/DelaunayTriangulation.h"
#include "Ifc/PlanGrid.h"
#include "Ifc/TerrainPointText.h"

namespace {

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
    // This copy has to come before the next line, which moves the points out of the vector; the
    // box above is likewise built first.
    m_allPoints = Path3D(points.begin(), points.end());
    m_innerPoints = Path3D(std::make_move_iterator(points.begin()), std::make_move_iterator(points.end()));
    m_outline = BoxOutline(m_bounds);
    // Without this, GetAsTriangles would go on returning triangles whose indices belong to the
    // previous points.
    m_triangles.Clear();
    return kLoaded;
}

bool GeoMesh::IsValid() const
{
    // The outline alone decides, so SetOutline can change the answer too.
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

const KXTriangleList& GeoMesh::GetAsTriangles() const
{
    // An empty list is the only mark of "not computed yet".
    if (m_triangles.empty())
        Triangulate();
    return m_triangles;
}

// The records are written as the triangulation hands its triangles over, into
// room reserved for exactly their number: the peak is the triangulation's working
// storage and the 12 bytes of each triangle.
void GeoMesh::Triangulate() const
{
    // Filled locally and moved into the member last, so an exception on the way leaves m_triangles
    // as it was.
    KXTriangleList triangles;
    const Terrain::DelaunayTriangulation triangulation(Terrain::QuantizePlan(m_allPoints));
    triangles.Reserve(triangulation.CountTriangles());
    triangulation.ForEachTriangle([&triangles](uint32_t a, uint32_t b, uint32_t c) {
        // Indices are positions in m_allPoints and stay below 2^30, because the triangulation
        // refuses larger inputs, so they fit int32_t.
        triangles.Add(static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c));
    });
    m_triangles = std::move(triangles);
}

std::unique_ptr<GeoMesh> GeoMesh::Copy() const
{
    auto copy = std::make_unique<GeoMesh>();
    copy->m_bounds = m_bounds;
    copy->m_outline = m_outline;
    copy->m_innerPoints = m_innerPoints;
    copy->m_allPoints = m_allPoints;
    // Going through GetAsTriangles also fills this mesh's own list, so the work is not repeated
    // for either mesh unless the result is empty.
    copy->m_triangles = GetAsTriangles();
    copy->m_filename = m_filename;
    copy->SetBase(m_baseX, m_baseY, m_baseZ, m_baseRotationZ);
    return copy;
}
