#pragma once
// A dimension (from DXF drawings): its line and definition points.
#include <vector>

#include "DLLExport.h"
#include "Drawing/CACLine.h"
#include "Elements/Point3DKX.h"

class DLLExport CACDimension : public CACLine {
public:
    explicit CACDimension(CACDocument& document) : CACLine(document) {}

    std::vector<Point3DKX> definitionPoints;
};
