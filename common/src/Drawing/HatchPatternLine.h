#pragma once
// One line family of a hatch pattern (from DXF drawings): its angle in degrees,
// a base point, the offset between neighbouring lines, and its dashes (positive a
// dash, negative a gap, 0 a dot).
#include <cstdint>
#include <vector>

struct HatchPatternLine {
    double angle = 0.0;
    double baseX = 0.0;
    double baseY = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    int32_t dashCount = 0;
    std::vector<double> dashes;
};
