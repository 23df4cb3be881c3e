#pragma once
// A CIRCLE entity: the common point is the centre.
#include "DXF/Records/CDXFEntity.h"

class CDXFCircle : public CDXFEntity {
public:
    CDXFCircle() = default;
    explicit CDXFCircle(TDXFGroups groups);

    double r = 0.0; // 40
};
