#pragma once
// An element's 3D model as the host's 3D calls read it (Api/Model3DTypes.h): bodies
// of vertices, edges, normal vectors and polygons; and how tests and projects
// build one from contours of points.
#include <array>
#include <utility>
#include <vector>

#include "Api/Geometry.h"
#include "Api/Model3DTypes.h"
#include "GS/GSTypes.h"

namespace HostProject {

struct Model3DPolygon {
    // Signed 1-based edge indices, each contour closed by a 0.
    std::vector<Int32> edges;
    // Signed 1-based index of the normal vector.
    Int32 normal = 0;
    UInt32 status = 0;
    Int16 material = 0; // surface-material index
    bool operator==(const Model3DPolygon& other) const = default;
};

struct Model3DBody {
    std::vector<Host::Coord3> vertices;
    std::vector<std::pair<Int32, Int32>> edges; // 1-based vertex indices
    std::vector<Host::Coord3> normals;
    std::vector<Model3DPolygon> polygons;
    // Status bits (Host::BodyStatus), colour (a pen index) and surface material.
    UInt32 status = Host::BodyClosed;
    Int16 color = 0;
    Int16 material = 0;
    // Row-major 3x4: the body's points are multiplied by it (translation last).
    std::array<double, 12> transformation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // Colours of the edges, by edge; edges beyond it have colour 0.
    std::vector<Int16> edgeColors;
    bool operator==(const Model3DBody& other) const = default;
};

// How a built polygon is stored, so that readers meet every form the host gives.
struct PolygonForm {
    UInt32 status = 0;
    // The normal is stored negated and referred to by a negative index.
    bool negativeNormal = false;
    Int16 material = 0;
};

// Adds a planar polygon: the first contour is its outline (counter-clockwise seen
// from the side it faces), the others its holes; each contour without its
// closing point. Every second edge is stored the other way round and walked by
// a negative index. The normal follows from the outline (Newell's method).
void AddPolygon(Model3DBody& body, const std::vector<std::vector<Host::Coord3>>& contours, PolygonForm form = {});

// A body of six faces from eight corners: the bottom four counter-clockwise seen
// from above, then the four above them in the same order. Faces look outwards.
Model3DBody HexahedronBody(const std::array<Host::Coord3, 8>& corners);

// An axis-aligned box from its lowest to its highest corner.
Model3DBody BoxBody(const Host::Coord3& low, const Host::Coord3& high);

} // namespace HostProject
