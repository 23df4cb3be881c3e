#pragma once
// A spline (from DXF drawings), given by its control points and knots.
#include <vector>

#include "Drawing/CACDocumentElement.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport CACSpline : public CACDocumentElement {
public:
    explicit CACSpline(CACDocument& document) : CACDocumentElement(document) {}

    // The control points.
    std::vector<Point3DKX> points;
    // The knot vector.
    std::vector<double> knots;
};
