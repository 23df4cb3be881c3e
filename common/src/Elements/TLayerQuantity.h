#pragma once
// The quantities of one layer of a composite structure.
#include <cstdint>

#include "Formats/TStringId.h"

struct TLayerQuantity {
    double volume = 0.0;
    double surface = 0.0;
    TStringId building_material;
    // Negative means none.
    int32_t component = 0;
};
