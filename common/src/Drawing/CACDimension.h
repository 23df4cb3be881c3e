#pragma once
// A dimension (from DXF drawings): its line and definition points.
#include <cstdint>
#include <string>
#include <vector>

#include "Drawing/CACLine.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport CACDimension : public CACLine {
public:
    explicit CACDimension(CACDocument& document) : CACLine(document) {}

    // Kinds of dimension.
    enum Kind : int32_t { EOther = 0, EHorizontal = 1, EVertical = 2, EAngular = 3, ERadial = 4 };

    std::vector<Point3DKX> definitionPoints;
    std::wstring text;
    double textX = 0.0;
    double textY = 0.0;
    int32_t kind = EOther;
    double extensionLineOffset = 0.0;
    double dimensionLineExtension = 0.0;
    double textHeight = 0.0;
};
