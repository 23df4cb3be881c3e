// The TABLES stage of the DXF reader and the line types it gives the document's
// elements at the end of a read.
#include <cstring>
#include <memory>
#include <string_view>

#include "Addon/MKXProgressListener.h"
#include "DXF/DXFReader.h"
#include "DXF/DXFTables.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACDocumentElement.h"

namespace {

// These are positions in GetTableIndex's list of names and have to change with it.
constexpr int kLayerTable = 0;
constexpr int kLineTypeTable = 1;
constexpr int kStyleTable = 2;
// One past the eight prefixed names, which take 0 to 7.
constexpr int kDimStyleTable = 8;
constexpr size_t kLineTypesPerReport = 10000;

// The shape file whose shapes 130 to 134 stand for line types of their own.
constexpr std::wstring_view kShapeFont = L"ltypeshp.shx";

// The line type that a shape of the shape file draws; null for other shapes.
const wchar_t* ShapeLineType(int32_t shapeNumber)
{
    switch (shapeNumber) {
    case 130: return L"TRACKS";
    case 131: return L"ZIGZAG";
    case 132: return L"FENCELINE2";
    case 133: return L"FENCELINE1";
    case 134: return L"BATTING";
    default: return nullptr;
    }
}

// Must run once per element, because the scale is multiplied in: an element scale of 2 with a line
// type scale of 0.5 gives 1, and a second run would give 0.5.
void AssignLineType(CACDocumentElement& element, const TDXFTables& tables)
{
    const TDXFLineType* lineType = tables.FindLineType(element.lineTypeName, element.layerName);
    if (lineType == nullptr)
        return;
    // A line type without dashes leaves the element's own definition as it is, yet its name and
    // scale are still taken over below.
    if (!lineType->dashLengths.empty())
        element.lineTypeDef.reset(new TACLineTypeDef{lineType->patternLength, lineType->description, lineType->dashLengths});
    element.lineTypeName = element.document.ShareName(lineType->name);
    element.lineTypeScale *= lineType->scale;
    // A style handle of -1 stands for no style, so there is no shape to look for.
    if (lineType->styleHandle == -1 || tables.textStyles.empty())
        return;
    const TDXFTextStyle* style = tables.FindTextStyleByHandle(lineType->styleHandle);
    if (style == nullptr || style->fontFile != kShapeFont)
        return;
    // Replaces the name set above; the dash definition and the scale stay those of the table's
    // line type.
    if (const wchar_t* shapeName = ShapeLineType(lineType->shapeNumber))
        element.lineTypeName = element.document.ShareName(shapeName);
}

} // namespace

int CDXFReader::GetTableIndex(const char* name)
{
    static constexpr std::string_view kPrefixed[] = {
        "LAYER", "LTYPE", "STYLE", "UCS", "VIEW", "VPORT", "APPID", "BLOCK_RECORD"};
    // A prefix is enough here, so text after the name does no harm. DIMSTYLE cannot be taken for
    // STYLE, since the comparison starts at the first character.
    for (int i = 0; i < static_cast<int>(std::size(kPrefixed)); ++i)
        if (std::strncmp(name, kPrefixed[i].data(), kPrefixed[i].size()) == 0)
            return i;
    return std::strcmp(name, "DIMSTYLE") == 0 ? kDimStyleTable : -1;
}

void CDXFReader::ReadTables(TDXFTables& tables, TDXFObjectList&& objects)
{
    // Moved into a local so that the list is freed when this function returns, not when the
    // caller's expression ends.
    const TDXFObjectList taken = std::move(objects);
    for (const TDXFObject& object : taken) {
        if (object.empty())
            continue;
        // The first pair's value names the kind of object. Names that are not recognised, such as
        // TABLE and ENDTAB, give -1 and are passed over, as are the known kinds without a case
        // here.
        switch (GetTableIndex(object.front().value)) {
        case kLayerTable: tables.layers.emplace_back(object); break;
        case kLineTypeTable: tables.lineTypes.emplace_back(object); break;
        case kStyleTable: tables.textStyles.emplace_back(object); break;
        case kDimStyleTable: tables.dimStyles.emplace_back(object); break;
        default: break;
        }
    }
}

void CDXFReader::AssignLineTypes(CACDocument& document, const TDXFTables& tables, MKXProgressListener* listener)
{
    const size_t count = document.elements.size();
    for (size_t i = 0; i < count; ++i) {
        if (listener != nullptr && i % kLineTypesPerReport == 0)
            listener->SetProgressValue(static_cast<double>(i), static_cast<double>(count), 0.0);
        CACDocumentElement* element = document.elements[i];
        // Tested inside the loop so that progress is still reported when the file defines no line
        // types.
        if (element == nullptr || tables.lineTypes.empty())
            continue;
        // With neither a line type name nor a layer name there is nothing to look one up by.
        if (element->lineTypeName.empty() && element->layerName.empty())
            continue;
        AssignLineType(*element, tables);
    }
}
