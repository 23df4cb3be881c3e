#pragma once
// A block of a DXF drawing, found by name when an INSERT refers to it. A block is
// an entity record (the fields of its BLOCK header: base point, layer) and holds
// what the entity walk makes of its entities: the elements, which the document
// owns and every expansion of the block shares, and its own INSERT records.
#include <string>

#include "DXF/DXFEntities.h"
#include "DXF/Records/CDXFEntity.h"

class DXFEntityConverter;

class CDXFBlock : public CDXFEntity, public CDXFEntities {
public:
    CDXFBlock() = default;
    explicit CDXFBlock(std::wstring blockName) : name(std::move(blockName)) {}
    // Walks the block's objects (its BLOCK header first, which the walk reports
    // like any entity it does not convert), then reads the header's common groups
    // and its name (the last group 2), decoded as every DXF text is.
    CDXFBlock(TDXFObjectList&& objects, const TDXFTables& tables, CACDocument& document,
        DXFEntityConverter& converter);

    std::wstring name; // 2
};
