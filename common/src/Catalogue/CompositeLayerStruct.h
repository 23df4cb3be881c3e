#pragma once
// One skin of a composite structure; also the layer record of the material database.
#include <cstdint>

struct CompositeLayerStruct {
    // Skin flag bits.
    static constexpr int16_t kCore = 2;
    static constexpr int16_t kFinish = 32;

    // The layer's row id in the database; 0 from the catalogue.
    int32_t layerId = 0;
    // The skin's building material (its index); 16-bit.
    int32_t buildingMaterial = -1;
    int16_t endFacePen = -1;
    float thickness = -1.0f;
    int16_t flagBits = -1;
    int32_t allplanTradeId = 0;
    int32_t allplanUnitId = 0;
    int32_t allplanLayerId = 3879;
};
