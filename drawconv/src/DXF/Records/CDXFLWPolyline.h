#pragma once
// An LWPOLYLINE entity (and a LEADER, read the same way). Its groups are split into
// a header and vertices: a vertex holds at most one each of the codes 10, 20, 30,
// 40, 41 and 42, so a code the current vertex already holds starts the next one;
// every other code belongs to the header. The common fields come from the header
// only; the first vertex's own 40 and 41 replace the widths.
#include <vector>

#include "DXF/Records/CDXFCoord.h"

class CDXFLWPolyline : public CDXFEntity {
public:
    CDXFLWPolyline() = default;
    explicit CDXFLWPolyline(TDXFGroups groups);

    bool IsClosed() const { return (flags & 1) != 0; }

    double startWidth = 0.0;    // 40
    double endWidth = 0.0;      // 41
    int32_t flags = 0;          // 70, bit 1: closed
    double constantWidth = 0.0; // 43
    double thickness = 1.0;     // 39
    std::vector<CDXFCoord> vertices;
};
