/*
 * Fills a single-line text in one pass after the common fields, where the order of 11 and 41
 * affects the alignment x.
 */
#include "DXF/Records/CDXFText.h"

#include "DXF/DXFNumbers.h"
#include "DXF/DXFText.h"

CDXFText::CDXFText(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    for (const TDXFPair& pair : groups) {
        switch (pair.code) {
        case 1:
        case 3: text += DecodeDxfText(pair.value); break;
        case 7: styleName = DecodeDxfText(pair.value); break;
        case 40: height = DxfDouble(pair.value); break;
        case 11: alignmentX = DxfDouble(pair.value); break;
        case 21: alignmentY = DxfDouble(pair.value); break;
        case 31: alignmentZ = DxfDouble(pair.value); break;
        case 41:
            // The test is on the value, not on whether an 11 was met: after an 11 of 5 the 41 is
            // ignored, after an 11 of 0 it is taken.
            if (alignmentX == 0.0)
                alignmentX = DxfDouble(pair.value);
            break;
        case 72: horizontalJustification = DxfInt(pair.value); break;
        case 73: verticalJustification = DxfInt(pair.value); break;
        default: break;
        }
    }
}
