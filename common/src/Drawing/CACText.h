#pragma once
// A text of a drawing: its content, placement, anchor and style. A new text counts
// as having its colour set, to -1 (no colour of its own).
#include <cstdint>
#include <string>

#include "Drawing/CACDocumentElement.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport CACText : public CACDocumentElement {
public:
    explicit CACText(CACDocument& document);

    std::wstring text;
    // A second placement point, used when useAlignPoint is set.
    Point3DKX alignPoint;
    // Which point of the text stands at the placement point.
    int32_t anchor = 7;
    bool useAlignPoint = false;
    // The writing direction (dx, dy, dz).
    Point3DKX direction;
    double x = 0.0;
    double y = 0.0;
    uint32_t styleFlags = 0x01000000;
    // UTF-8.
    std::string styleName;
    int32_t styleValue = 1;
    // Set by the DXF reader: a text of several lines, the font family (UTF-8), the
    // style switches of its formatting codes, and whether the text had no codes.
    bool multiLine = false;
    std::string fontFamily;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    int32_t plainText = 1;
};
