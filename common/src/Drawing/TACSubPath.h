#pragma once
// One subpath of a drawing path: its segments in order, and whether the document
// creator's clip test found it inside.
#include <vector>

#include "Drawing/TACPathSegment.h"

struct TACSubPath {
    std::vector<TACPathSegment> segments;
    bool inside = false;
};
