#pragma once
// Where the entity walk hands over a record that passed its layer check, to have
// the record's document element built. The reader uses DXFDocumentConverter
// unless it is given another one (tests record the records; NoElementConverter
// builds nothing).
#include <cstddef>

class CACDocument;
class CACDocumentElement;
class CDXFEntity;
struct TDXFTables;

// Counted during a read, logged once at its end.
struct TDXFConversionCounts {
    // Elements refused for carrying numbers that are not finite.
    size_t rejected = 0;
    // Hatch spline edges drawn as their control polygon.
    size_t polygonSplines = 0;
};

class DXFEntityConverter {
public:
    virtual ~DXFEntityConverter() = default;
    // The element built for the record of that kind, constructed in `document`
    // (which owns it), or null when the converter builds none (a dimension with
    // fewer than two measured points, for one).
    virtual CACDocumentElement* Convert(int kind, const CDXFEntity& record, const TDXFTables& tables,
        CACDocument& document) = 0;
    // What the conversions left out or simplified since the last call; the counts
    // start again at 0.
    virtual TDXFConversionCounts TakeCounts() { return {}; }
};

// A converter that builds nothing.
DXFEntityConverter& NoElementConverter();
