#pragma once
// A vertex of a polyline, and the point type of dimensions and multileaders. Built
// from a vertex's groups with its parent record's extrusion copied first, so that
// the vertex's x is mirrored as its parent's is.
#include "DXF/Records/CDXFEntity.h"

class CDXFCoord : public CDXFEntity {
public:
    CDXFCoord() = default;
    CDXFCoord(TDXFGroups groups, const CDXFEntity& parent);

    double sweepAngle = 0.0; // radians; only hatch arc edges set it
    double bulge = 0.0;      // 42
    int32_t vertexFlags = 0; // 70
};
