#pragma once
// One relation of an element's placement to another element.
#include <cstdint>

#include "Formats/TStringId.h"

struct TPlacementRelation {
    enum Type : int32_t { EBegin = 0, EEnd = 1, EReferenceLine = 2, EReferenceLineEndpoints = 3, EIntersection = 4 };

    int32_t type = EBegin;
    // The related element.
    TStringId id;
};
