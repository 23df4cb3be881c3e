#pragma once
// One solid-element operation that an element takes part in: the other element and
// the operation.
#include <cstdint>

#include "Formats/TStringId.h"

struct TSolidInfo {
    enum Operation : int32_t { ESubtract = 0, ESubtractUp = 1, ESubtractDown = 2, EIntersect = 3, EAdd = 4 };

    TStringId element;
    int32_t operation = EIntersect;
    bool ignore_holes = false;
    bool operator_attributes = false;
};
