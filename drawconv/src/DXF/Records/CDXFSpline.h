#pragma once
// A SPLINE entity: its knots and control points (10, 20, 30; a point that omits 20
// or 30 keeps the previous point's y or z). Fit points take no part.
#include <vector>

#include "DXF/Records/CDXFEntity.h"

struct TDXFPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class CDXFSpline : public CDXFEntity {
public:
    // A pending control point whose x is this value is no point: the value stands for
    // "none pending", so a control point written with it is not kept.
    static constexpr double kNoPendingX = 134.78612389;

    CDXFSpline() = default;
    explicit CDXFSpline(TDXFGroups groups);

    int32_t degree = 3;     // 71 (94 in hatch edges)
    int32_t knotCount = 0;  // 72
    std::vector<double> knots; // 40, in order
    std::vector<TDXFPoint> controlPoints;
};
