/*
 * Fills a multi-line text in one pass after the common fields, joining the pieces of text in the
 * order they are met.
 */
#include "DXF/Records/CDXFMText.h"

#include "DXF/DXFNumbers.h"
#include "DXF/DXFText.h"

CDXFMText::CDXFMText(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    for (const TDXFPair& pair : groups) {
        switch (pair.code) {
        case 1:
        case 3: text += DecodeDxfText(pair.value); break;
        case 7: styleName = DecodeDxfText(pair.value); break;
        case 11: direction.x = DxfDouble(pair.value); break;
        case 21: direction.y = DxfDouble(pair.value); break;
        case 31: direction.z = DxfDouble(pair.value); break;
        case 40:
            nominalHeight = DxfDouble(pair.value);
            // -1 marks a box height not yet given: a lone 40 of 2.5 sets both heights to 2.5,
            // while a 43 prevails whether it comes before or after.
            if (boxHeight == -1.0)
                boxHeight = nominalHeight;
            break;
        case 43: boxHeight = DxfDouble(pair.value); break;
        case 41: referenceWidth = DxfDouble(pair.value); break;
        case 71: attachmentPoint = DxfInt(pair.value); break;
        default: break;
        }
    }
}
