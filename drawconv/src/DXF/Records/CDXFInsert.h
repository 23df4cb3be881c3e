#pragma once
// An INSERT entity, a reference to a block: the common point is the insertion point.
#include <limits>
#include <string>

#include "DXF/Records/CDXFEntity.h"

class CDXFInsert : public CDXFEntity {
public:
    // The rotation of an INSERT that gives none.
    static constexpr double kNoRotation = std::numeric_limits<double>::lowest();

    CDXFInsert() = default;
    explicit CDXFInsert(TDXFGroups groups);

    const std::wstring& GetBlockName() const { return blockName; }

    double xScale = 1.0;             // 41
    double yScale = 1.0;             // 42
    double zScale = 1.0;             // 43
    double rotation = kNoRotation;   // 50, degrees
    std::wstring blockName;          // 2
};
