#pragma once
// A drawing path: its subpaths of line, curve and arc segments.
#include <cstdint>
#include <vector>

#include "Drawing/CACDocumentElement.h"
#include "Drawing/TACSubPath.h"
#include "Library/DLLExport.h"

class DLLExport CACPath : public CACDocumentElement {
public:
    explicit CACPath(CACDocument& document) : CACDocumentElement(document) {}

    // Set by the DXF reader only: 1 and 2 select two kinds of line-end marks.
    int32_t endMarks = 0;
    // Segments added, and arc segments among them.
    int32_t segmentCount = 0;
    int32_t arcCount = 0;
    std::vector<TACSubPath> subpaths;
};
