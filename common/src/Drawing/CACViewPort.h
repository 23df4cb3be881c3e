#pragma once
// A view port (from DXF drawings); the drawing core does not read it.
#include "DLLExport.h"
#include "Drawing/CACDocumentElement.h"

class DLLExport CACViewPort : public CACDocumentElement {
public:
    explicit CACViewPort(CACDocument& document) : CACDocumentElement(document) {}
};
