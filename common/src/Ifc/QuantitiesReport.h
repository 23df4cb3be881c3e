#pragma once
// The quantities report of an IFC decoration, "mat_report.csv": UTF-8 text, cells
// separated by ";", lines ended by CR LF. The header holds "ifc element id",
// "element guid", then per building material, in the order of its first row,
// "vol <name>" and "sur <name>"; every header cell is quoted, and a double quote
// inside a name is doubled, so names with quotes or ";" keep the columns whole.
// Each row is one layer: the record id, the element id, then the layer's volume
// and surface in its material's two columns and empty cells elsewhere, so every
// line has as many cells as the header. Numbers print as "%Lf" does in the C
// locale: six digits after the point.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Ifc/TQuantityReportRow.h"
#include "Library/DLLExport.h"

class OutputStream;

// Writes the report line by line; names missing from materialNames print empty.
// Stream errors pass on as KXException.
DLLExport void WriteQuantitiesReport(const std::vector<TQuantityReportRow>& rows,
    const std::map<int32_t, std::wstring>& materialNames, OutputStream& out);
