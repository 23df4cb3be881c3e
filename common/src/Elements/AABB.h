#pragma once
// An axis-aligned 3D box that geometry code grows point by point. The empty box has
// its minimum at the largest double and its maximum at the lowest, so that the
// first point sets both.
#include <limits>

#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport AABB {
public:
    // Widens the box to the point with a margin on every side. A coordinate equal to
    // the lowest double is ignored for the minimum, one equal to the largest for the
    // maximum (the empty box's values never widen a box); a NaN changes nothing.
    AABB& AddPoint(const Point3DKX& point, double margin);

    double minX = std::numeric_limits<double>::max();
    double minY = std::numeric_limits<double>::max();
    double minZ = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = std::numeric_limits<double>::lowest();
    double maxZ = std::numeric_limits<double>::lowest();
    // Carried with the box and copied with it; a box that is reset to empty gets 0.
    double extra = 0.0;
};
