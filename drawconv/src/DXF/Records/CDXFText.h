#pragma once
// A TEXT entity: the common point is the first alignment point.
#include <string>

#include "DXF/Records/CDXFEntity.h"

class CDXFText : public CDXFEntity {
public:
    CDXFText() = default;
    explicit CDXFText(TDXFGroups groups);

    std::wstring text;       // 1 and 3, each appended in file order
    std::wstring styleName;  // 7
    double height = 0.0;     // 40
    // 11, 21, 31; a 41 met while the x is still 0 sets the x (a later 11 replaces it).
    double alignmentX = 0.0;
    double alignmentY = 0.0;
    double alignmentZ = 0.0;
    int32_t horizontalJustification = -1; // 72, -1 not given
    int32_t verticalJustification = 2;    // 73
};
