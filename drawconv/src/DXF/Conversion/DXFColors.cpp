/*
 * Turns DXF colour numbers into 0xRRGGBB values and decides which colour an element gets. A table
 * of 256 entries is computed once, on the first lookup, and numbered colours are read from it; a
 * layer's colour takes the same path once the layer is found. A missing colour travels as an empty
 * optional, so callers can tell it from black, which is 0.
 */
#include "DXF/Conversion/DXFColors.h"

#include <array>
#include <string>

#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFEntity.h"
#include "Drawing/CACDocumentElement.h"

namespace {

constexpr int32_t kFirstHueIndex = 10;
constexpr int32_t kLastHueIndex = 249;
constexpr int32_t kFirstGreyIndex = 250;

constexpr int32_t Rgb(int32_t red, int32_t green, int32_t blue)
{
    return (red << 16) + (green << 8) + blue;
}

// The colour of hue `degrees` (a multiple of 15) at brightness `value`, at full
// or half saturation; channels are cut to whole numbers.
int32_t HueColor(int degrees, double value, bool halfSaturation)
{
    const double low = halfSaturation ? value / 2.0 : 0.0;
    // Hue 90 gives sector 1 and fraction 0.5: at value 255 and full saturation red falls to 127.5,
    // cut to 127, green stays at 255 and blue is 0.
    const int sector = degrees / 60;
    const double fraction = (degrees - 60 * sector) / 60.0;
    const double rising = low + (value - low) * fraction;
    const double falling = value - (value - low) * fraction;
    double red = 0.0, green = 0.0, blue = 0.0;
    switch (sector) {
    case 0: red = value, green = rising, blue = low; break;
    case 1: red = falling, green = value, blue = low; break;
    case 2: red = low, green = value, blue = rising; break;
    case 3: red = low, green = falling, blue = value; break;
    case 4: red = rising, green = low, blue = value; break;
    default: red = value, green = low, blue = falling; break;
    }
    return Rgb(static_cast<int32_t>(red), static_cast<int32_t>(green), static_cast<int32_t>(blue));
}

std::array<int32_t, 256> BuildPalette()
{
    std::array<int32_t, 256> palette{};
    constexpr int32_t kFirstNine[] = {Rgb(255, 0, 0), Rgb(255, 255, 0), Rgb(0, 255, 0), Rgb(0, 255, 255),
        Rgb(0, 0, 255), Rgb(255, 0, 255), Rgb(0, 0, 0), Rgb(128, 128, 128), Rgb(192, 192, 192)};
    for (int32_t i = 1; i <= 9; ++i)
        palette[i] = kFirstNine[i - 1];
    constexpr double kValues[] = {255.0, 165.0, 127.0, 76.0, 38.0};
    for (int32_t i = kFirstHueIndex; i <= kLastHueIndex; ++i) {
        // Ten numbers share a hue: step / 2 picks the brightness and an odd step halves the
        // saturation. Number 11 is hue 0, step 1, so (255, 127, 127); number 249 is hue 345 at
        // value 38.
        const int32_t step = (i - kFirstHueIndex) % 10;
        palette[i] = HueColor(15 * ((i - kFirstHueIndex) / 10), kValues[step / 2], step % 2 == 1);
    }
    constexpr int32_t kGreys[] = {84, 118, 160, 192, 224, 255};
    for (int32_t i = kFirstGreyIndex; i <= 255; ++i)
        palette[i] = Rgb(kGreys[i - kFirstGreyIndex], kGreys[i - kFirstGreyIndex], kGreys[i - kFirstGreyIndex]);
    return palette;
}

} // namespace

std::optional<int32_t> ColorIndexPalette(int32_t index)
{
    static const std::array<int32_t, 256> palette = BuildPalette();
    // Entry 0 of the table is not handed out; the check also keeps negative numbers and 256 from
    // indexing the array.
    if (index < 1 || index > 255)
        return std::nullopt;
    return palette[index];
}

std::optional<int32_t> LayerColor(const TDXFTables& tables, const std::wstring& layerName)
{
    const TDXFLayer* layer = tables.FindLayer(layerName);
    return layer != nullptr ? ColorIndexPalette(layer->GetColor()) : std::nullopt;
}

void ResolveElementColor(const CDXFEntity& record, CACDocumentElement& element, const TDXFTables& tables)
{
    std::optional<int32_t> color;
    // A true colour of 0 is black and counts as present; only a negative value means the record
    // has none.
    if (record.trueColor >= 0)
        color = record.trueColor;
    else if (record.colorNumber != 0)
        color = record.colorNumber >= 1 && record.colorNumber <= 255 ? ColorIndexPalette(record.colorNumber)
                                                                      : LayerColor(tables, record.layerName);
    if (color)
        element.SetColor(*color);
}
