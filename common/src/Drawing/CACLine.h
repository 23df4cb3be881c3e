#pragma once
// A straight line of a drawing.
#include "DLLExport.h"
#include "Drawing/CACDocumentElement.h"
#include "Elements/Point3DKX.h"

class DLLExport CACLine : public CACDocumentElement {
public:
    explicit CACLine(CACDocument& document) : CACDocumentElement(document) {}

    Point3DKX start;
    Point3DKX end;
};
