/*
 * Turns a list of layer quantities into a semicolon-separated table with two columns per material.
 * One pass over the rows collects the distinct materials, and that list fixes the column order for
 * the header and for each row after it, so both line builders must get the same list. Lines go to
 * the stream one at a time; an error from it leaves the earlier ones handed over.
 */
#include "Ifc/QuantitiesReport.h"

#include <algorithm>

#include "Library/utils.h"
#include "Streams/OutputStream.h"
#include "Text/CLocaleNumbers.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// A quoted CSV cell: the text between double quotes, each quote inside doubled.
std::string QuotedCell(const std::string& text)
{
    std::string cell = "\"";
    for (const char c : text) {
        if (c == '"')
            cell += '"';
        cell += c;
    }
    return cell + '"';
}

// The materials of the rows in the order of their first appearance.
std::vector<int32_t> ColumnMaterials(const std::vector<TQuantityReportRow>& rows)
{
    std::vector<int32_t> materials;
    for (const TQuantityReportRow& row : rows) {
        // A linear search keeps the order of first appearance: rows with materials 7, 3, 7 give
        // {7, 3}.
        if (std::find(materials.begin(), materials.end(), row.materialIndex) == materials.end())
            materials.push_back(row.materialIndex);
    }
    return materials;
}

std::string HeaderLine(const std::vector<int32_t>& materials, const std::map<int32_t, std::wstring>& names)
{
    std::string line = QuotedCell("ifc element id") + ";" + QuotedCell("element guid");
    for (const int32_t material : materials) {
        const auto found = names.find(material);
        const std::string name = found == names.end() ? std::string() : CUtils::WstringToStringUTF8(found->second);
        line += ';';
        line += QuotedCell("vol " + name);
        line += ';';
        line += QuotedCell("sur " + name);
    }
    return line + kLineEnd;
}

std::string RowLine(const TQuantityReportRow& row, const std::vector<int32_t>& materials)
{
    const auto column = std::find(materials.begin(), materials.end(), row.materialIndex);
    // The row's material must be in the list; otherwise before would equal the list's size and
    // after would wrap around.
    const auto before = static_cast<size_t>(column - materials.begin());
    const size_t after = materials.size() - before - 1;
    std::string line = std::to_string(row.recordId) + ";" + row.elementId + ";";
    // With materials {7, 3}, a row of material 3 has before 1 and after 0: one ";;" precedes its
    // numbers, giving six cells like the header.
    for (size_t i = 0; i < before; ++i)
        line += ";;";
    line += FixedC(row.volume) + ";" + FixedC(row.surface);
    for (size_t i = 0; i < after; ++i)
        line += ";;";
    return line + kLineEnd;
}

} // namespace

void WriteQuantitiesReport(const std::vector<TQuantityReportRow>& rows,
    const std::map<int32_t, std::wstring>& materialNames, OutputStream& out)
{
    const std::vector<int32_t> materials = ColumnMaterials(rows);
    out.WriteString(HeaderLine(materials, materialNames));
    for (const TQuantityReportRow& row : rows)
        out.WriteString(RowLine(row, materials));
}
