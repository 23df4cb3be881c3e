#pragma once
// A bounding box of drawing coordinates: minimum x, y, z, maximum x, y, z and a
// further double (always 0 here), grown point by point as AABB grows. The empty box
// has every minimum at the largest double and every maximum at its negative.
#include "Elements/AABB.h"
#include "Library/DLLExport.h"

struct DLLExport TACBoundingBox : public AABB {
    // True when nothing has been added (minX above maxX).
    bool IsEmpty() const { return minX > maxX; }
    // Grows the box by the other box's two corners; an empty other box changes nothing.
    TACBoundingBox& AddBox(const TACBoundingBox& other)
    {
        if (!other.IsEmpty()) {
            AddPoint({other.minX, other.minY, other.minZ}, 0.0);
            AddPoint({other.maxX, other.maxY, other.maxZ}, 0.0);
        }
        return *this;
    }
};
