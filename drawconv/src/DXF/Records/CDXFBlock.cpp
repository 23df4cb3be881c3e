/*
 * Builds a block from its objects, converting the entities before reading the header.
 */
#include "DXF/Records/CDXFBlock.h"

#include "DXF/DXFText.h"

CDXFBlock::CDXFBlock(TDXFObjectList&& objects, const TDXFTables& tables, CACDocument& document,
    DXFEntityConverter& converter)
{
    // Copied before the list is moved away; the span still points at the section's pairs.
    const TDXFObject header = objects.empty() ? TDXFObject() : objects.front();
    ConvertDxfEntities(*this, std::move(objects), tables, document, converter);
    ReadCommonGroups(*this, header);
    for (const TDXFPair& pair : header)
        if (pair.code == 2)
            name = DecodeDxfText(pair.value);
}
