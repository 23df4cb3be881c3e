/*
 * Fills a block reference in one pass after the common fields; a repeated code overwrites the
 * earlier value, and a missing one leaves the default, such as kNoRotation for 50.
 */
#include "DXF/Records/CDXFInsert.h"

#include "DXF/DXFNumbers.h"
#include "DXF/DXFText.h"

CDXFInsert::CDXFInsert(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    for (const TDXFPair& pair : groups) {
        switch (pair.code) {
        case 41: xScale = DxfDouble(pair.value); break;
        case 42: yScale = DxfDouble(pair.value); break;
        case 43: zScale = DxfDouble(pair.value); break;
        case 50: rotation = DxfDouble(pair.value); break;
        case 2: blockName = DecodeDxfText(pair.value); break;
        default: break;
        }
    }
}
