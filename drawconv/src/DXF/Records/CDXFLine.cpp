/*
 * Reads the end point and thickness of a line after its common fields; a repeated code keeps its
 * last value, an absent one leaves 0.
 */
#include "DXF/Records/CDXFLine.h"

#include "DXF/DXFNumbers.h"

CDXFLine::CDXFLine(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    for (const TDXFPair& pair : groups) {
        switch (pair.code) {
        case 11: endX = DxfDouble(pair.value); break;
        case 21: endY = DxfDouble(pair.value); break;
        case 31: endZ = DxfDouble(pair.value); break;
        case 39: thickness = DxfDouble(pair.value); break;
        default: break;
        }
    }
}
