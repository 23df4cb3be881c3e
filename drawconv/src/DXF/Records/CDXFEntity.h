#pragma once
// The base of every DXF entity record: the fields all entities share, read by
// ReadCommonGroups. Records are values, built from their entity's groups by their
// constructors and copyable; the destructor is the only virtual operation.
#include <cstdint>
#include <string>

#include "DXF/DXFSections.h"

class CDXFEntity {
public:
    CDXFEntity() = default;
    CDXFEntity(const CDXFEntity&) = default;
    CDXFEntity& operator=(const CDXFEntity&) = default;
    // Moved, not copied, when a list of records grows.
    CDXFEntity(CDXFEntity&&) noexcept = default;
    CDXFEntity& operator=(CDXFEntity&&) noexcept = default;
    virtual ~CDXFEntity() = default;

    double x = 0.0;           // 10, times the extrusion z read before it when that is not 0
    double y = 0.0;           // 20
    double z = 0.0;           // 30, times the extrusion z as x is
    int32_t lineNumber = 0;   // line of the entity's first group
    int32_t colorNumber = -1; // 62, -1 unset
    int32_t trueColor = -1;   // 420 as 0xRRGGBB, -1 unset
    std::wstring layerName;   // 8
    std::wstring lineTypeName; // 6
    double lineTypeScale = 1.0; // 48
    double extrusionX = 0.0;  // 210
    double extrusionY = 0.0;  // 220
    double extrusionZ = 0.0;  // 230
};

// A coordinate mirrored by an extrusion z (when that is not 0; NaN counts as not
// 0). The common x and z take the extrusion z read before them.
double Extruded(double value, double extrusionZ);

// Reads the common fields from every group in order (later groups win). Record
// constructors call it first over all their groups, so a record whose own codes
// include 10, 20 or 30 starts its own reading with the last such values.
void ReadCommonGroups(CDXFEntity& record, TDXFGroups groups);
