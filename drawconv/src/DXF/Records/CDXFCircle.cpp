/*
 * Builds a circle from its groups, the shared fields first, then the radius.
 */
#include "DXF/Records/CDXFCircle.h"

#include "DXF/DXFNumbers.h"

CDXFCircle::CDXFCircle(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    for (const TDXFPair& pair : groups)
        if (pair.code == 40)
            r = DxfDouble(pair.value);
}
