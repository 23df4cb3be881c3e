#pragma once
// A circular arc (from DXF drawings): its circle and the angles where it starts and ends.
#include "Drawing/CACCircle.h"
#include "Library/DLLExport.h"

class DLLExport CACArc : public CACCircle {
public:
    explicit CACArc(CACDocument& document) : CACCircle(document) {}

    // Degrees, counter-clockwise from the x axis.
    double startAngle = 0.0;
    double endAngle = 0.0;
};
