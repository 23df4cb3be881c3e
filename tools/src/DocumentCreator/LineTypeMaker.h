#pragma once
// Host line types for drawing line types: the five own symbol line types that
// stand in for the shape line types of DXF files, scaled copies of a line type
// found by name, and dashed and symbol line types made from a DXF dash pattern.
//
// A maker checks the own line types once and keeps the answer of every lookup
// while its cache is on; off, every call asks the host, with the same answers.
// A symbol line type never holds more than kMaxItems items: wide lines get fewer
// lines per dash, and a pattern that cannot fit one line per dash makes nothing.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "GS/GSTypes.h"

struct TACLineTypeDef;

class LineTypeMaker {
public:
    // The host keeps a line type's item count in 16 bits.
    static constexpr std::size_t kMaxItems = 65535;
    // The answer when a line type cannot be found or made.
    static constexpr Int16 kFallback = 1;

    // Makes sure the five own line types exist.
    void EnsureOwnLineTypes();
    // A copy of the named line type scaled by scale / 15 (its height kept when
    // asked); kFallback when the name is unknown or its definition unreadable.
    Int16 FindOrCreateScaledLineType(const std::wstring& name, double scale, bool keepHeight);
    // A dashed line type of the pattern under the name, unless one exists.
    void CreateDashedLineType(const std::wstring& name, const TACLineTypeDef& pattern);
    // A symbol line type drawing the pattern as a band `width` (hundredths of a
    // millimetre scale: the DXF line width) wide; the index of the line type of that name.
    Int16 CreateSymbolLineType(const std::wstring& name, const TACLineTypeDef& pattern, double width);

    void SetCached(bool cached);

private:
    Int16 ScaledCopy(const std::wstring& name, double scale, bool keepHeight);
    Int16 SymbolLineType(const std::wstring& name, const TACLineTypeDef& pattern, double width);

    bool m_cached = true;
    bool m_ownChecked = false;
    std::map<std::tuple<std::wstring, double, bool>, Int16> m_scaled;
    std::map<std::wstring, Int16> m_symbols;
    std::set<std::wstring> m_dashed;
};

// Lines per dash and end strokes per dash of a symbol line type for a line
// width, and the items a pattern of `pairs` dashes then needs.
struct SymbolLayout {
    std::size_t lines = 1;
    std::size_t endStrokes = 0;
    std::size_t ItemsFor(std::size_t pairs) const { return std::max<std::size_t>(1, (lines + endStrokes) * pairs); }
};
// The layout for the width, with lines per dash lowered until `pairs` dashes fit
// LineTypeMaker::kMaxItems; false when even one line per dash does not fit.
bool LayoutSymbolLineType(double width, std::size_t pairs, SymbolLayout& layout);
