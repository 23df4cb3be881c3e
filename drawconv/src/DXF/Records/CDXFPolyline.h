#pragma once
// A POLYLINE entity with the entities that follow it up to its SEQEND: the first is
// the POLYLINE itself, every later one (whatever its name) a vertex. Vertices
// whose flags are exactly 16 (spline frame control points) are dropped.
#include <span>
#include <vector>

#include "DXF/Records/CDXFCoord.h"

class CDXFPolyline : public CDXFEntity {
public:
    CDXFPolyline() = default;
    explicit CDXFPolyline(std::span<const TDXFObject> run);

    bool IsClosed() const { return (flags & 1) != 0; }

    double startWidth = 0.0; // 40
    double endWidth = 0.0;   // 41
    int32_t flags = 0;       // 70, bit 1: closed
    std::vector<CDXFCoord> vertices;
};
