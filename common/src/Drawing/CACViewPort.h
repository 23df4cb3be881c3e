#pragma once
// A view port (from DXF drawings); the drawing core does not read it.
#include "Drawing/CACDocumentElement.h"
#include "Library/DLLExport.h"

class DLLExport CACViewPort : public CACDocumentElement {
public:
    explicit CACViewPort(CACDocument& document) : CACDocumentElement(document) {}
};
