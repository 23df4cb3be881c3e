#pragma once
// A straight line of a drawing.
#include "Drawing/CACDocumentElement.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport CACLine : public CACDocumentElement {
public:
    explicit CACLine(CACDocument& document) : CACDocumentElement(document) {}

    Point3DKX start;
    Point3DKX end;
};
