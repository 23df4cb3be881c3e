#pragma once
// A hatched area (from DXF drawings); the drawing core reads its boundary only.
#include "DLLExport.h"
#include "Drawing/CACDocumentElement.h"
#include "Drawing/CACPath.h"

class DLLExport CACHatch : public CACDocumentElement {
public:
    explicit CACHatch(CACDocument& document) : CACDocumentElement(document) {}

    // The hatched area; a path of the same document, which owns it.
    CACPath* boundary = nullptr;
};
