#pragma once
// An ARC entity: the common point is the centre; angles in degrees as written.
#include "DXF/Records/CDXFEntity.h"

class CDXFArc : public CDXFEntity {
public:
    CDXFArc() = default;
    explicit CDXFArc(TDXFGroups groups);

    double r = 0.0;          // 40
    double startAngle = 0.0; // 50
    double endAngle = 0.0;   // 51
};
