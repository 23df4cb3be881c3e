#pragma once
// A terrain mesh read from a text file of surveyed points, one "x,y,z" line each:
// the points in load order, their bounding box, a rectangular outline of the box at
// z = 0, the file name, a base offset and rotation that the caller sets, and, on
// request, the Delaunay triangulation of the points in plan.
//
// A load that fails (an unreadable or empty file, or a line that does not begin
// with three comma-separated numbers) returns 1 and changes nothing but the file
// name; a successful one replaces points, box, outline and triangles.
//
// The triangulation works on the plan positions in steps of 0.1 mm counted from the
// smallest x and y, with exact tests, so coordinates of national grids far from the
// origin triangulate as well as small ones. A point at the position of an earlier
// one is no vertex; among four or more cocircular points the triangles of the
// earlier points stay; points with a non-finite x or y take no part. Triangles are
// clockwise in plan. Different meshes may be triangulated in different threads at
// once; one mesh is not to be used by several threads at a time.
#include <memory>
#include <string>
#include <vector>

#include "Elements/AABB.h"
#include "Elements/Path3D.h"
#include "Ifc/KXTriangleList.h"
#include "Library/DLLExport.h"

class DLLExport GeoMesh {
public:
    GeoMesh() = default;
    GeoMesh(const GeoMesh&) = delete;
    GeoMesh& operator=(const GeoMesh&) = delete;

    // Results of LoadFromFile.
    static constexpr int kLoaded = 0;
    static constexpr int kBadFile = 1;

    // Reads the points of the file at path (UTF-8 text), its lines sorted as text
    // first when sort is set; see the header's opening for the results.
    int LoadFromFile(const std::wstring& path, bool sort);
    // True once a load has given the mesh an outline.
    bool IsValid() const;

    const AABB& GetAABB() const { return m_bounds; }
    const Path3D& GetOutline() const { return m_outline; }
    const Path3D& GetInnerPoints() const { return m_innerPoints; }
    const Path3D& GetAllPoints() const { return m_allPoints; }
    std::wstring GetFilename() const { return m_filename; }

    // Replace one path with its kept box; the box of the mesh, the other paths and
    // the triangles stay as they are.
    void SetAllPoints(const Path3D& points);
    void SetOutline(const Path3D& outline);

    void SetBase(double x, double y, double z, double rotationZ) const;
    double GetBaseX() const { return m_baseX; }
    double GetBaseY() const { return m_baseY; }
    double GetBaseZ() const { return m_baseZ; }
    double GetBaseRotationZ() const { return m_baseRotationZ; }
    // True when the base x or y is not 0 (a NaN is not 0); z and rotation do not count.
    bool HasBaseOffset() const;

    // The triangles of all points, computed on the first call and then kept (in
    // compact form, each read as its KXTriangle record). A mesh whose points give
    // no triangle computes again on every call. Throws std::bad_alloc for 2^30
    // points or more and KXException for points spread over more than about 10^11
    // units.
    const KXTriangleList& GetAsTriangles() const;

    // A new mesh with the same box, paths, name, base values and triangles (which
    // this mesh computes first when it has none).
    std::unique_ptr<GeoMesh> Copy() const;

private:
    void Triangulate() const;

    AABB m_bounds;
    Path3D m_outline;
    Path3D m_innerPoints;
    Path3D m_allPoints;
    mutable KXTriangleList m_triangles;
    std::wstring m_filename;
    mutable double m_baseX = 0.0;
    mutable double m_baseY = 0.0;
    mutable double m_baseZ = 0.0;
    mutable double m_baseRotationZ = 0.0;
};
