/*
 * Turns the pairs of one table record into a layer, line type, text style or dimension style. Each
 * constructor passes its groups through ReadGroups, which lets ReadCommonGroup take the handles
 * and gives the remaining pairs to a switch on the group code. A code that never appears leaves
 * the field at its default.
 */
#include "DXF/DXFTableRecords.h"

#include "DXF/DXFNumbers.h"
#include "DXF/DXFText.h"

bool TDXFTableRecord::ReadCommonGroup(const TDXFPair& pair)
{
    // A pair taken here never reaches a record's own switch, so a case for 5 or 105 there would
    // have no effect.
    if (pair.code == 5)
        handle = DxfHandle(pair.value);
    else if (pair.code == 105)
        secondaryHandle = DxfHandle(pair.value);
    else
        return false;
    return true;
}

TDXFLayer::TDXFLayer(TDXFGroups groups)
{
    // Without a group 290 the plot flag stays 1, so IsPlottable answers true; 0 or a negative
    // value makes it false.
    ReadGroups(groups, [this](const TDXFPair& pair) {
        switch (pair.code) {
        case 2: name = DecodeDxfText(pair.value); break;
        case 6: lineTypeName = DecodeDxfText(pair.value); break;
        case 62: colorNumber = DxfInt(pair.value); break;
        case 290: plotFlag = DxfInt(pair.value); break;
        default: break;
        }
    });
}

TDXFLineType::TDXFLineType(TDXFGroups groups)
{
    ReadGroups(groups, [this](const TDXFPair& pair) {
        switch (pair.code) {
        case 340: styleHandle = DxfHandle(pair.value); break;
        case 2: name = DecodeDxfText(pair.value); break;
        case 3: description = DecodeDxfText(pair.value); break;
        case 73: elementCount = DxfInt(pair.value); break;
        case 40: patternLength = DxfDouble(pair.value); break;
        case 46: scale = DxfDouble(pair.value); break;
        // Depends on file order: the 74 of an element must come before its 75. With flags 4 the
        // number is stored, with flags 2 the earlier shapeNumber stays.
        case 75:
            if ((elementFlags & 4) != 0)
                shapeNumber = DxfInt(pair.value);
            break;
        case 74: elementFlags = DxfInt(pair.value); break;
        // The angle is stored whatever the flags are. Once set, absoluteRotation stays true, even
        // if a later element's flags lack 1.
        case 50:
            rotation = DxfDouble(pair.value);
            if ((elementFlags & 1) != 0)
                absoluteRotation = true;
            break;
        // Appended rather than overwritten: 49 met with 0.5 and then -0.25 gives two entries. The
        // list's size comes from these groups, not from elementCount.
        case 49: dashLengths.push_back(DxfDouble(pair.value)); break;
        default: break;
        }
    });
}

TDXFTextStyle::TDXFTextStyle(TDXFGroups groups)
{
    ReadGroups(groups, [this](const TDXFPair& pair) {
        switch (pair.code) {
        case 2: name = DecodeDxfText(pair.value); break;
        case 70: flags = DxfInt(pair.value); break;
        case 40: fixedHeight = DxfDouble(pair.value); break;
        case 41: widthFactor = DxfDouble(pair.value); break;
        case 71: generationFlags = DxfInt(pair.value); break;
        case 42: lastHeight = DxfDouble(pair.value); break;
        case 3: fontFile = DecodeDxfText(pair.value); break;
        case 4: bigFontFile = DecodeDxfText(pair.value); break;
        default: break;
        }
    });
}

TDXFDimStyle::TDXFDimStyle(TDXFGroups groups)
{
    ReadGroups(groups, [this](const TDXFPair& pair) {
        switch (pair.code) {
        case 2: name = DecodeDxfText(pair.value); break;
        case 70: flags = DxfInt(pair.value); break;
        case 40: scale = DxfDouble(pair.value); break;
        case 41: arrowSize = DxfDouble(pair.value); break;
        case 42: extensionLineOffset = DxfDouble(pair.value); break;
        case 43: baselineSpacing = DxfDouble(pair.value); break;
        case 44: extensionLineExtension = DxfDouble(pair.value); break;
        case 46: dimensionLineExtension = DxfDouble(pair.value); break;
        case 140: textHeight = DxfDouble(pair.value); break;
        default: break;
        }
    });
    // Done after the loop because the scale may come after the lengths it applies to. With a scale
    // of 2, an arrow size of 2.5 becomes 5.
    for (double* length : {&arrowSize, &extensionLineOffset, &baselineSpacing, &extensionLineExtension,
             &dimensionLineExtension, &textHeight})
        *length *= scale;
    // The value copied is already scaled and must not be multiplied again: 44 = 1.25 at scale 2
    // gives 2.5 for both extensions.
    if (dimensionLineExtension == 0.0)
        dimensionLineExtension = extensionLineExtension;
}
