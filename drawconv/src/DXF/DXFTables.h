#pragma once
// The symbol tables of one DXF read, in file order, and the look-ups the later
// stages use. Names are compared exactly (case-sensitive). A look-up that finds
// nothing answers the first record of its list, and null when the list is empty.
#include <cstdint>
#include <string>
#include <vector>

#include "DXF/DXFTableRecords.h"

struct TDXFTables {
    // The first layer of that name.
    const TDXFLayer* FindLayer(const std::wstring& name) const;
    // The first line type of that name; for an empty name, the line type that the
    // layer of `layerName` names (the first line type when there is no such layer
    // or the layer names none).
    const TDXFLineType* FindLineType(const std::wstring& lineTypeName, const std::wstring& layerName) const;
    // The first text style whose key is the handle: its handle, or its secondary
    // handle when it has none.
    const TDXFTextStyle* FindTextStyleByHandle(int64_t handle) const;
    // The first dimension style of that name.
    const TDXFDimStyle* FindDimStyle(const std::wstring& name) const;

    std::vector<TDXFLayer> layers;
    std::vector<TDXFLineType> lineTypes;
    std::vector<TDXFTextStyle> textStyles;
    std::vector<TDXFDimStyle> dimStyles;
};
