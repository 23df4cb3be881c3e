/*
 * Builds a vertex that starts from its parent's extrusion.
 */
#include "DXF/Records/CDXFCoord.h"

#include "DXF/DXFNumbers.h"

CDXFCoord::CDXFCoord(TDXFGroups groups, const CDXFEntity& parent)
{
    // Must precede ReadCommonGroups, which multiplies x while reading it: with extrusionZ -1, 5
    // becomes -5.
    extrusionX = parent.extrusionX;
    extrusionY = parent.extrusionY;
    extrusionZ = parent.extrusionZ;
    ReadCommonGroups(*this, groups);
    for (const TDXFPair& pair : groups) {
        if (pair.code == 42)
            bulge = DxfDouble(pair.value);
        else if (pair.code == 70)
            vertexFlags = DxfInt(pair.value);
    }
}
