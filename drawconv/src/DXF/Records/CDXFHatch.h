#pragma once
// A HATCH entity: its pattern, its boundary paths (polyline paths of vertices with
// bulges, or edge paths of lines, arcs and splines; elliptic arcs are skipped),
// its pattern lines and seed points, and the boundary paths that the ACAD
// extended data may add.
//
// The groups are walked once in order; an edge is read by its reader from the
// group 72 that announces it up to the group that ends it, and an edge that never
// ends is not taken: the walk goes on after the 72, reading the edge's groups at
// hatch level.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "DXF/Records/CDXFCoord.h"
#include "DXF/Records/CDXFSpline.h"
#include "Drawing/HatchPatternLine.h"
#include "Elements/Point3DKX.h"

struct HatchBoundaryPath {
    using Item = std::variant<CDXFCoord, CDXFSpline>;

    bool IsPolyline() const { return (flags & 2) != 0; }

    int32_t flags = 0;     // 92
    int32_t bulgeFlag = 0; // 72 in a polyline path: 1 when the vertices carry bulges
    int32_t edgeType = 0;  // 72 in an edge path
    std::vector<Item> items;
};

class CDXFHatch : public CDXFEntity {
public:
    CDXFHatch() = default;
    explicit CDXFHatch(TDXFGroups groups);

    std::wstring patternName;       // 2; the extended data may replace it
    int32_t hatchStyle = 0;         // 75
    int32_t patternType = 0;        // 76
    double patternAngle = 0.0;      // 52
    double patternScale = 0.0;      // 41, and 40 outside an edge
    int32_t patternLineCount = 0;   // 78
    int32_t boundaryPathCount = 0;  // 91; the extended data may replace it
    int32_t seedPointCount = 0;     // 98
    std::vector<HatchBoundaryPath> paths;
    std::vector<HatchPatternLine> patternLines;
    std::vector<Point3DKX> seedPoints;
};

// The edge readers, from the index of the group 72 that announces the edge; each
// answers the index of the group that ended the edge, or the announcing index
// when none did (the walk then moves one group on).
size_t ReadHatchLineEdge(const CDXFHatch& hatch, TDXFGroups groups, size_t announced, HatchBoundaryPath& path);
size_t ReadHatchArcEdge(const CDXFHatch& hatch, TDXFGroups groups, size_t announced, HatchBoundaryPath& path);
size_t ReadHatchSplineEdge(const CDXFHatch& hatch, TDXFGroups groups, size_t announced, HatchBoundaryPath& path);
// Appends the start and end vertex of an arc (angles in degrees), joined to the
// path's last vertex by either end.
void AddArcEdgeVertices(HatchBoundaryPath& path, double centerX, double centerY, double radius, double startAngle,
    double endAngle, bool counterClockwise);
// Reads boundary paths stored in the ACAD extended data, from the index of a group
// 1001; answers the index the walk continues from.
size_t ReadHatchBoundaryXData(CDXFHatch& hatch, TDXFGroups groups, size_t index);
