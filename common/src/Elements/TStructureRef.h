#pragma once
// The structure of an element or a segment: basic (a building material), composite
// or profile, with the id of that building material, composite or profile.
#include <cstdint>

#include "Formats/TStringId.h"

struct TStructureRef {
    enum Type : int32_t { EBasic = 0, EComposite = 1, EProfile = 2 };

    int32_t structure_type = EBasic;
    TStringId id;
};
