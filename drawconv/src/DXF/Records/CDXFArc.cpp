/*
 * Builds an arc in two passes over the same groups, first the shared fields, then the radius and
 * angles.
 */
#include "DXF/Records/CDXFArc.h"

#include "DXF/DXFNumbers.h"

CDXFArc::CDXFArc(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    for (const TDXFPair& pair : groups) {
        switch (pair.code) {
        case 40: r = DxfDouble(pair.value); break;
        case 50: startAngle = DxfDouble(pair.value); break;
        case 51: endAngle = DxfDouble(pair.value); break;
        default: break;
        }
    }
}
