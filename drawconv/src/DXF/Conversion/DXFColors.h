#pragma once
// Colours of DXF entities: the 255 numbered colours of the colour-number palette
// and the colour an element takes from its record (true colour, colour number,
// or its layer's colour number).
#include <cstdint>
#include <optional>
#include <string>

class CACDocumentElement;
class CDXFEntity;
struct TDXFTables;

// The 0xRRGGBB colour of a colour number 1 to 255; none for other numbers. Number
// 7 is black: drawings are placed on white paper.
std::optional<int32_t> ColorIndexPalette(int32_t index);

// The colour of a layer's colour number, none when the tables hold no layers or
// the layer's number lies outside 1 to 255.
std::optional<int32_t> LayerColor(const TDXFTables& tables, const std::wstring& layerName);

// Sets the element's colour from the record when a rule yields one: its true
// colour, else its colour number 1 to 255; number 0 (by block) gives none; any
// other number takes its layer's colour. Otherwise the element is left unset.
void ResolveElementColor(const CDXFEntity& record, CACDocumentElement& element, const TDXFTables& tables);
