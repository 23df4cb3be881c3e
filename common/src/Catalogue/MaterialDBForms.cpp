/*
 * Converts colours between three components from 0 to 1 and one packed integer, losing whatever
 * falls between two steps of 1/255.
 */
#include "Catalogue/MaterialDBForms.h"

namespace {

double Byte(int64_t packed, int shift)
{
    // Byte 0x80 gives 128 / 255, about 0.502.
    return static_cast<double>((packed >> shift) & 0xFF) / 255.0;
}

} // namespace

int64_t MaterialDBForms::PackColor(const ColorRGB& color)
{
    return 65536 * ColorComponentByte(color.red) + 256 * ColorComponentByte(color.green) +
        ColorComponentByte(color.blue);
}

ColorRGB MaterialDBForms::UnpackColor(int64_t packed)
{
    ColorRGB color;
    color.red = Byte(packed, 16);
    color.green = Byte(packed, 8);
    color.blue = Byte(packed, 0);
    return color;
}
