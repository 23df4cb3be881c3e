#pragma once
// A LINE entity: the common point is the start; the end point is taken as written
// (the extrusion does not mirror it).
#include "DXF/Records/CDXFEntity.h"

class CDXFLine : public CDXFEntity {
public:
    CDXFLine() = default;
    explicit CDXFLine(TDXFGroups groups);

    double endX = 0.0;      // 11
    double endY = 0.0;      // 21
    double endZ = 0.0;      // 31
    double thickness = 0.0; // 39
};
