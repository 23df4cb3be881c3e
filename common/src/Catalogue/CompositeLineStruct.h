#pragma once
// One skin face line of a composite structure; also the line-layer record of the
// material database.
#include <cstdint>

#include "Catalogue/CatalogueValues.h"

struct CompositeLineStruct {
    // Line-type index; 16-bit.
    int32_t lineType = 0;
    int16_t pen = 0;
    // Set only by the database.
    ColorRGB color;
};
