#pragma once
// A bounding box of drawing coordinates: minimum x, y, z, maximum x, y, z and a
// further double (always 0 here), grown point by point as AABB grows. The empty box
// has every minimum at the largest double and every maximum at its negative.
#include "DLLExport.h"
#include "Elements/AABB.h"

struct DLLExport TACBoundingBox : public AABB {
    // True when nothing has been added (minX above maxX).
    bool IsEmpty() const { return minX > maxX; }
};
