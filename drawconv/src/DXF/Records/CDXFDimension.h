#pragma once
// A DIMENSION entity. One pending point takes the x and y codes of every point
// (10, 11, 13 to 16 and 20, 21, 23 to 26); the z code commits it: 30 and 36 as
// the definition point, 31 as the text point, 33 to 35 as a measured point. An
// angular dimension (type 2) also measures from its definition point as it
// stands when the type is read.
#include <string>
#include <vector>

#include "DXF/Records/CDXFCoord.h"

class CDXFDimension : public CDXFEntity {
public:
    static constexpr int32_t kAngular = 2;

    CDXFDimension() = default;
    explicit CDXFDimension(TDXFGroups groups);

    std::wstring text;      // 1
    std::wstring styleName; // 3
    CDXFCoord textPoint;
    CDXFCoord definitionPoint;
    std::vector<CDXFCoord> measuredPoints;
    int32_t dimensionType = 0; // 70 as a double, truncated, masked with 15
    double rotation = 0.0;     // 50, degrees
};
