#pragma once
// Where the entity walk hands over a record that passed its layer check, to have
// the record's document element built. Until the drawing conversions are in place
// the reader uses NoElementConverter, which builds none.
class CACDocument;
class CACDocumentElement;
class CDXFEntity;
struct TDXFTables;

class DXFEntityConverter {
public:
    virtual ~DXFEntityConverter() = default;
    // The element built for the record of that kind, constructed in `document`
    // (which owns it), or null when the converter builds none (a dimension with
    // fewer than two measured points, for one).
    virtual CACDocumentElement* Convert(int kind, const CDXFEntity& record, const TDXFTables& tables,
        CACDocument& document) = 0;
};

// A converter that builds nothing.
DXFEntityConverter& NoElementConverter();
