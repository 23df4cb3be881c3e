/*
 * Gathers knots and control points in one pass, holding back each point until it is known to be
 * complete.
 */
#include "DXF/Records/CDXFSpline.h"

#include "DXF/DXFNumbers.h"

CDXFSpline::CDXFSpline(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    TDXFPoint pending{kNoPendingX, 0.0, 0.0};
    for (const TDXFPair& pair : groups) {
        switch (pair.code) {
        case 10:
            // A new 10 closes the previous point, as its 20 or 30 may be absent; the last point is
            // stored after the loop.
            if (pending.x != kNoPendingX)
                controlPoints.push_back(pending);
            pending.x = DxfDouble(pair.value);
            break;
        case 20: pending.y = DxfDouble(pair.value); break;
        case 30: pending.z = DxfDouble(pair.value); break;
        case 40: knots.push_back(DxfDouble(pair.value)); break;
        case 71: degree = DxfInt(pair.value); break;
        case 72: knotCount = DxfInt(pair.value); break;
        default: break;
        }
    }
    if (pending.x != kNoPendingX)
        controlPoints.push_back(pending);
}
