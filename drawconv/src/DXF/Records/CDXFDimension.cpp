/*
 * Builds a dimension by gathering its points through one pending point, in file order.
 */
#include "DXF/Records/CDXFDimension.h"

#include "DXF/DXFNumbers.h"
#include "DXF/DXFText.h"

CDXFDimension::CDXFDimension(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    // Never reset between points, so a coordinate that a point omits keeps the previous point's
    // value. Its coordinates are stored as written, without the extrusion.
    CDXFCoord pending;
    for (const TDXFPair& pair : groups) {
        switch (pair.code) {
        case 10:
        case 11:
        case 13:
        case 14:
        case 15:
        case 16: pending.x = DxfDouble(pair.value); break;
        case 20:
        case 21:
        case 23:
        case 24:
        case 25:
        case 26: pending.y = DxfDouble(pair.value); break;
        case 30:
        case 36:
            pending.z = DxfDouble(pair.value);
            definitionPoint = pending;
            break;
        case 31:
            pending.z = DxfDouble(pair.value);
            textPoint = pending;
            break;
        case 33:
        case 34:
        case 35:
            pending.z = DxfDouble(pair.value);
            measuredPoints.push_back(pending);
            break;
        case 70:
            // The mask keeps the low four bits: 162 gives 2, an angular dimension.
            dimensionType = SaturatingTruncate(DxfDouble(pair.value)) & 15;
            // Pushes a copy, so a definition point committed later does not change the measured
            // one.
            if (dimensionType == kAngular)
                measuredPoints.push_back(definitionPoint);
            break;
        case 1: text = DecodeDxfText(pair.value); break;
        case 3: styleName = DecodeDxfText(pair.value); break;
        case 50: rotation = DxfDouble(pair.value); break;
        default: break;
        }
    }
}
