#pragma once
// An MTEXT entity: the common point is the insertion point.
#include <string>

#include "DXF/Records/CDXFCoord.h"

class CDXFMText : public CDXFEntity {
public:
    CDXFMText() = default;
    explicit CDXFMText(TDXFGroups groups);

    std::wstring text;       // 1 and 3, each appended in file order
    std::wstring styleName;  // 7
    CDXFCoord direction;     // 11, 21, 31: the x-axis direction
    double nominalHeight = 0.0; // 40
    double boxHeight = -1.0;    // 43; also 40 while it is still -1
    double referenceWidth = 0.0; // 41
    int32_t attachmentPoint = 0; // 71, 1 to 9
};
