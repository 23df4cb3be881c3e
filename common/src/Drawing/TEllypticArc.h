#pragma once
// An elliptic arc in end-point form: start, end, radii (kept as absolute values),
// x-axis rotation and the large-arc and sweep choices of SVG paths.
#include "Library/DLLExport.h"

class DLLExport TEllypticArc {
public:
    // The circular arc from (x1, y1) to (x2, y2) that sweeps angle radians
    // (counter-clockwise when positive). A zero angle gives infinite radii.
    TEllypticArc(double x1, double y1, double x2, double y2, double angle);
    TEllypticArc(double x1, double y1, double x2, double y2, double rx, double ry, double rotation, bool largeArc,
        bool sweep);

    // The arc that starts at (startX, startY) and turns angle radians
    // counter-clockwise about (centerX, centerY).
    static TEllypticArc FromCenterNotation(double startX, double startY, double centerX, double centerY, double angle);

    // The signed swept angle in radians, negative when sweep is false. Radii too
    // short for the chord count as just long enough (half the circle); a zero chord
    // gives 0.
    double GetArcAngle() const;

    double x1;
    double y1;
    double x2;
    double y2;
    double rx;
    double ry;
    double rotation;
    bool largeArc;
    bool sweep;
};
