#pragma once
// The records of the four DXF symbol tables the reader keeps: layers, line types,
// text styles and dimension styles. Each is read from the pairs of one table
// record; a group met twice keeps its last value unless said otherwise, groups
// not named here are ignored, and texts are decoded with DecodeDxfText.
#include <cstdint>
#include <string>
#include <vector>

#include "DXF/DXFSections.h"

// What every table record starts with. Handles are hexadecimal in the file.
struct TDXFTableRecord {
    int64_t handle = -1;          // group 5
    int64_t secondaryHandle = -1; // group 105 (dimension styles carry theirs there)

protected:
    // Reads the common groups and hands every other pair, in order, to `readGroup`.
    template <typename ReadGroup>
    void ReadGroups(TDXFGroups groups, ReadGroup readGroup)
    {
        for (const TDXFPair& pair : groups)
            if (!ReadCommonGroup(pair))
                readGroup(pair);
    }

private:
    // Takes the pair when it is one of the common groups; false otherwise.
    bool ReadCommonGroup(const TDXFPair& pair);
};

struct TDXFLayer : TDXFTableRecord {
    TDXFLayer() = default;
    explicit TDXFLayer(TDXFGroups groups);

    bool IsPlottable() const { return plotFlag > 0; }
    int32_t GetColor() const { return colorNumber; }

    std::wstring name;         // 2
    std::wstring lineTypeName; // 6
    int32_t colorNumber = -1;  // 62
    int32_t plotFlag = 1;      // 290
};

struct TDXFLineType : TDXFTableRecord {
    TDXFLineType() = default;
    explicit TDXFLineType(TDXFGroups groups);

    int64_t styleHandle = -1;   // 340, hexadecimal
    std::wstring name;          // 2
    std::wstring description;   // 3
    int32_t elementCount = 0;   // 73
    double patternLength = 0.0; // 40
    // 46, 75, 74 and 50 keep the values of the last element that carries them.
    double scale = 1.0;           // 46
    int32_t shapeNumber = 0;      // 75, taken only while the element flags hold 4
    int32_t elementFlags = 0;     // 74
    bool absoluteRotation = false; // a 50 met while the element flags hold 1
    double rotation = 0.0;        // 50
    // 49, every one in file order: positive a dash, negative a gap, 0 a dot.
    std::vector<double> dashLengths;
};

struct TDXFTextStyle : TDXFTableRecord {
    TDXFTextStyle() = default;
    explicit TDXFTextStyle(TDXFGroups groups);

    std::wstring name;          // 2
    int32_t flags = 0;          // 70
    double fixedHeight = 0.0;   // 40
    double widthFactor = 1.0;   // 41
    int32_t generationFlags = 0; // 71
    double lastHeight = 0.0;    // 42
    std::wstring fontFile;      // 3
    std::wstring bigFontFile;   // 4
};

// The lengths are multiplied by the scale once read; a dimension-line extension
// of 0 then takes the scaled extension-line extension.
struct TDXFDimStyle : TDXFTableRecord {
    TDXFDimStyle() = default;
    explicit TDXFDimStyle(TDXFGroups groups);

    std::wstring name;                   // 2
    int32_t flags = 0;                   // 70
    double scale = 1.0;                  // 40
    double arrowSize = 0.0;              // 41
    double extensionLineOffset = 0.0;    // 42
    double baselineSpacing = 0.0;        // 43
    double extensionLineExtension = 0.0; // 44
    double dimensionLineExtension = 0.0; // 46
    double textHeight = 0.0;             // 140
};
