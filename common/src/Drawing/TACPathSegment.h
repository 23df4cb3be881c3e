#pragma once
// One segment of a drawing path: its kind and end point. Curves keep only their end
// point; an elliptic arc also keeps its signed swept angle.
#include <cstdint>

struct TACPathSegment {
    enum Kind : int32_t { EClose = 1, EMove = 2, ELine = 3, ECubicCurve = 4, EQuadraticCurve = 5, EEllipticArc = 6 };

    // One of Kind, set by whoever adds the segment.
    int32_t kind = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // Radians, signed: for elliptic arcs only, 0 for every other kind.
    double arcAngle = 0.0;
};
