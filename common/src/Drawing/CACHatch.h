#pragma once
// A hatched area (from DXF drawings): its boundary, fill and pattern. The drawing
// core reads its boundary only.
#include <cstdint>
#include <string>
#include <vector>

#include "Drawing/CACDocumentElement.h"
#include "Drawing/CACPath.h"
#include "Drawing/HatchPatternLine.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport CACHatch : public CACDocumentElement {
public:
    explicit CACHatch(CACDocument& document) : CACDocumentElement(document) {}

    // The hatched area; a path of the same document, which owns it.
    CACPath* boundary = nullptr;
    std::wstring patternName;
    // The fill colour, each channel 0 to 255.
    int32_t fillRed = 0;
    int32_t fillGreen = 0;
    int32_t fillBlue = 0;
    int32_t hatchStyle = 0;
    int32_t patternType = 0;
    // Degrees.
    double patternAngle = 0.0;
    double patternScale = 0.0;
    // The counts as the file gives them.
    int32_t patternLineCount = 0;
    int32_t seedPointCount = 0;
    int32_t boundaryPathCount = 0;
    std::vector<HatchPatternLine> patternLines;
    std::vector<Point3DKX> seedPoints;
};
