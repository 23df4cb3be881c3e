#pragma once
// An open or closed polyline of a drawing: its points in order.
#include <vector>

#include "Drawing/CACDocumentElement.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport CACPolyline : public CACDocumentElement {
public:
    explicit CACPolyline(CACDocument& document) : CACDocumentElement(document) {}

    std::vector<Point3DKX> points;
};
