#pragma once
// A block of a DXF drawing, found by name when an INSERT refers to it. A block is
// an entity record (its own fields) and holds what the walk makes of its entities.
#include <string>

#include "DXF/DXFEntities.h"
#include "DXF/Records/CDXFEntity.h"

class CDXFBlock : public CDXFEntity, public CDXFEntities {
public:
    CDXFBlock() = default;
    explicit CDXFBlock(std::wstring blockName) : name(std::move(blockName)) {}

    std::wstring name; // 2
};
