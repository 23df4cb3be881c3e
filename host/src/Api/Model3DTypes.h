#pragma once
// The host's 3D model of an element, read component by component: the element's
// range of bodies (ACAPI_Element_Get3DInfo), then each body, polygon, polygon
// edge, edge, vertex and normal vector (ACAPI_3D_GetComponent). Indices are
// 1-based. A polygon's edge list walks its outline and then each hole; an entry
// 0 closes a contour. An edge entry is signed: a negative entry walks the edge
// from its second vertex to its first. A polygon's normal index is signed too: a
// negative index means the polygon faces against that normal.
#include "GS/GSTypes.h"

namespace Host {
struct SurfaceMaterial;
}

namespace Host {

// Polygon status bits: an invisible polygon, one of a curved surface, a concave
// one, one with holes, and one whose holes are convex.
enum PolygonStatus : UInt32 {
    PolygonInvisible = 0x1,
    PolygonCurved = 0x2,
    PolygonConcave = 0x10,
    PolygonHasHoles = 0x20,
    PolygonHolesConvex = 0x40,
};

// Body status bits: a closed body and one of curved surfaces.
enum BodyStatus : UInt32 { BodyClosed = 0x1, BodyCurved = 0x2 };

// The element's bodies: first to last, none when last < first.
struct Info3D {
    Int32 firstBody = 0;
    Int32 lastBody = -1;
};

enum Component3DKind : Int32 {
    BodyComponent = 1,
    PolygonComponent = 2,
    PolygonEdgeComponent = 3,
    EdgeComponent = 4,
    VertexComponent = 5,
    NormalComponent = 6,
    MaterialComponent = 7,
};

// One component: the caller sets kind, body and index (the body's own polygons,
// edges, vertices and normals are numbered from 1 within the body); the host
// fills the fields of that kind.
struct Component3D {
    Int32 kind = BodyComponent;
    Int32 body = 0;
    Int32 index = 0;
    // Body: its counts, status, colour, material and 3x4 transformation
    // (row-major, translation in the fourth column).
    Int32 polygonCount = 0;
    Int32 edgeCount = 0;
    UInt32 bodyStatus = 0;
    Int16 color = 0;
    Int16 material = 0; // also a polygon's
    double transformation[12] = {};
    // Polygon: its range of polygon edges, its signed normal index and status.
    Int32 firstPolygonEdge = 0;
    Int32 lastPolygonEdge = -1;
    Int32 normal = 0;
    UInt32 status = 0;
    // Polygon edge: the signed edge index, 0 for the end of a contour.
    Int32 edge = 0;
    // Edge: its vertices, its colour and the polygons on either side (-1 for none).
    Int32 vertex1 = 0;
    Int32 vertex2 = 0;
    Int16 edgeColor = 0;
    Int32 polygon1 = -1;
    Int32 polygon2 = -1;
    // Material (index: the material's attribute index): the surface material
    // the host fills, when given.
    SurfaceMaterial* materialRecord = nullptr;
    // Vertex and normal vector.
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A wall's connections: the walls joined at its begin and at its end, along its
// reference line, at the ends of its reference line, and crossing it.
enum WallConnection : Int32 {
    ConnectedAtBegin = 1,
    ConnectedAtEnd = 2,
    ConnectedAlongReferenceLine = 3,
    ConnectedAtReferenceEnds = 4,
    Intersecting = 5,
};

} // namespace Host
