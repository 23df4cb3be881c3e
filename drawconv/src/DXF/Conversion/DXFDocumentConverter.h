#pragma once
// The converter the reader hands its entity records to: it builds the document
// element of each supported kind through the conversions of DXFConverters.h and
// DXFHatchConversion.h. An element that would carry a number that is not finite
// (NaN or infinite) into the document is not listed; such elements are counted
// so that the read can log them once, as are hatch spline edges drawn as their
// control polygon.
#include <cstddef>

#include "DXF/DXFEntityConverter.h"

class DXFDocumentConverter : public DXFEntityConverter {
public:
    CACDocumentElement* Convert(int kind, const CDXFEntity& record, const TDXFTables& tables,
        CACDocument& document) override;
    TDXFConversionCounts TakeCounts() override;

private:
    CACDocumentElement* Build(int kind, const CDXFEntity& record, const TDXFTables& tables, CACDocument& document);

    TDXFConversionCounts m_counts;
};

// True when every number the element carries into the document is finite.
bool IsElementFinite(const CACDocumentElement& element);
