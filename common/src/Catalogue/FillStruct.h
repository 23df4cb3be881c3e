#pragma once
// A fill pattern of the catalogue: a vector fill (line families) or a symbol fill
// (lines and arcs), with its texture values. A fill owns its symbol items and is
// never copied or moved. Members marked 16-bit always hold a 16-bit value,
// sign-extended. Strings are UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Catalogue/CatalogueValues.h"
#include "Catalogue/FillLineStruct.h"
#include "Catalogue/SymbolFillItem.h"

struct FillStruct {
    // Usage bits, combined by OR.
    static constexpr int16_t kScaledFill = 1;
    static constexpr int16_t kSectionFill = 2;
    static constexpr int16_t kDrawingFill = 4;
    static constexpr int16_t kSurfaceFill = 8;
    // Kinds: the data element read last decides.
    static constexpr int32_t kVectorFill = 0;
    static constexpr int32_t kSymbolFill = 1;

    FillStruct() = default;
    FillStruct(const FillStruct&) = delete;
    FillStruct& operator=(const FillStruct&) = delete;

    int32_t index = 0; // 16-bit
    int16_t flags = 0;
    // The two pattern vectors.
    Point2D c1;
    Point2D c2;
    double xSpacing = 0.0;
    double ySpacing = 0.0;
    double angle = 0.0;
    double percent = 0.0;
    double textureRotation = 0.0;
    double textureYSize = 0.0;
    double textureXSize = 0.0;
    int32_t textureStatus = 0; // 16-bit
    // In document order.
    std::vector<FillLineStruct> vectorLines;
    std::vector<std::unique_ptr<SymbolFillItem>> symbolItems;
    // The 8 pattern bytes as 16 hexadecimal digits, two per byte.
    std::string bitPattern;
    std::string name;
    std::string textureName;
    std::string category;
    int32_t kind = kSymbolFill;
};
