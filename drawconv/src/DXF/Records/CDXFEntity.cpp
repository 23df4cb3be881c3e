/*
 * Reads the fields shared by all entity records in one pass over the groups, where the order of
 * the pairs matters for x and z.
 */
#include "DXF/Records/CDXFEntity.h"

#include "DXF/DXFNumbers.h"
#include "DXF/DXFText.h"

double Extruded(double value, double extrusionZ)
{
    // Multiplies by the full value, not just its sign: 10 with -1 gives -10. Zero, the default,
    // leaves the coordinate unchanged.
    return extrusionZ != 0.0 ? value * extrusionZ : value;
}

void ReadCommonGroups(CDXFEntity& record, TDXFGroups groups)
{
    if (!groups.empty())
        record.lineNumber = groups.front().lineNumber;
    for (const TDXFPair& pair : groups) {
        switch (pair.code) {
        // Uses the extrusion known at this moment, either preset by the caller or from an earlier
        // 230; a later 230 does not change x.
        case 10: record.x = Extruded(DxfDouble(pair.value), record.extrusionZ); break;
        case 20: record.y = DxfDouble(pair.value); break;
        case 30: record.z = Extruded(DxfDouble(pair.value), record.extrusionZ); break;
        case 48: record.lineTypeScale = DxfDouble(pair.value); break;
        case 62: record.colorNumber = DxfInt(pair.value); break;
        case 420: record.trueColor = SaturatingTruncate(DxfDouble(pair.value)); break;
        case 8: record.layerName = DecodeDxfText(pair.value); break;
        case 6: record.lineTypeName = DecodeDxfText(pair.value); break;
        case 210: record.extrusionX = DxfDouble(pair.value); break;
        case 220: record.extrusionY = DxfDouble(pair.value); break;
        case 230: record.extrusionZ = DxfDouble(pair.value); break;
        default: break;
        }
    }
}
