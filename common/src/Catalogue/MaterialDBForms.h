#pragma once
// The forms in which the material database stores colours and 16-bit members.
// Internal to the library.
#include <cstdint>

#include "Catalogue/CatalogueValues.h"

class MaterialDBForms {
public:
    // 0xRRGGBB, each component (0 to 1) times 255 cut toward zero, one outside
    // that range at its nearest end (ColorComponentByte).
    static int64_t PackColor(const ColorRGB& color);
    // Each byte divided by 255: red from bits 16 to 23, green 8 to 15, blue 0 to 7.
    static ColorRGB UnpackColor(int64_t packed);
    // The low 16 bits, sign-extended.
    static int16_t Cut16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
};
