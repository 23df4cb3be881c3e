/*
 * Fills drawing elements from DXF records, one function per kind of entity. Most take an element
 * the caller has already created and resolve its colour, copy its geometry and then its draw
 * fields; the dimension conversion creates its own element, because it may decline to make one.
 * Both polyline kinds share one loop builder, and the text kinds share the helpers for font size
 * and plain text. Values are copied without a check for NaN or infinity, so a caller that cares
 * has to test the finished element.
 */
#include "DXF/Conversion/DXFConverters.h"

#include <cmath>
#include <memory>

#include "DXF/Conversion/DXFColors.h"
#include "DXF/Conversion/DXFTextFormatting.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFArc.h"
#include "DXF/Records/CDXFCircle.h"
#include "DXF/Records/CDXFDimension.h"
#include "DXF/Records/CDXFLWPolyline.h"
#include "DXF/Records/CDXFLine.h"
#include "DXF/Records/CDXFMText.h"
#include "DXF/Records/CDXFMultileader.h"
#include "DXF/Records/CDXFPolyline.h"
#include "DXF/Records/CDXFSpline.h"
#include "DXF/Records/CDXFText.h"
#include "Drawing/CACArc.h"
#include "Drawing/CACDimension.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACSpline.h"
#include "Library/utils.h"

namespace {

Point3DKX PointOf(const CDXFEntity& record)
{
    return {record.x, record.y, record.z};
}

TACPathSegment Segment(int32_t kind, const CDXFCoord& vertex, double arcAngle)
{
    return {kind, vertex.x, vertex.y, vertex.z, arcAngle};
}

// One loop over the vertices: a start, a straight or bulge-arc segment per later
// vertex, and a closing segment for a closed polyline.
void AppendPolylineLoop(const std::vector<CDXFCoord>& vertices, bool closed, int precision, CACPath& path)
{
    // Precision 9 gives a threshold of 1e-9; a bulge whose size is at or below it makes a straight
    // segment.
    const double threshold = std::pow(0.1, precision);
    TACSubPath loop;
    loop.segments.reserve(vertices.size() + (closed ? 1 : 0));
    int32_t arcs = 0;
    if (!vertices.empty())
        loop.segments.push_back(Segment(TACPathSegment::EMove, vertices.front(), 0.0));
    for (size_t i = 1; i < vertices.size(); ++i) {
        // The bulge sits on the vertex where a segment starts, while the segment stores the vertex
        // where it ends, hence i - 1 here and i below. The sweep is 4 * atan(bulge) in radians:
        // bulge 1 gives pi, a half circle, and bulge -1 the same arc turned the other way.
        const double bulge = vertices[i - 1].bulge;
        if (std::fabs(bulge) > threshold) {
            loop.segments.push_back(Segment(TACPathSegment::EEllipticArc, vertices[i], 4.0 * std::atan(bulge)));
            ++arcs;
        } else {
            loop.segments.push_back(Segment(TACPathSegment::ELine, vertices[i], 0.0));
        }
    }
    // The last vertex's bulge shapes the closing segment, which runs back to the first vertex. A
    // single closed vertex gets a straight close, since an arc needs two distinct ends. Three
    // vertices, closed, give four segments: a move, two sides and the close.
    if (closed && !vertices.empty()) {
        const double bulge = vertices.back().bulge;
        const bool arc = vertices.size() > 1 && std::fabs(bulge) > threshold;
        loop.segments.push_back(Segment(TACPathSegment::EClose, vertices.front(), arc ? 4.0 * std::atan(bulge) : 0.0));
        arcs += arc ? 1 : 0;
    }
    // The counts are assigned, not added, so they describe this loop alone; the function is meant
    // to run once per path.
    path.segmentCount = static_cast<int32_t>(loop.segments.size());
    path.arcCount = arcs;
    path.subpaths.push_back(std::move(loop));
}

// Creates the draw attributes on first use, so callers can write to them without a null check and
// values set earlier are kept.
TACDrawAttributes& TextAttributes(CACDocumentElement& element)
{
    if (!element.drawAttributes)
        element.drawAttributes = std::make_unique<TACDrawAttributes>();
    return *element.drawAttributes;
}

// What every text kind shares: font family, colour, font size, plain text.
void FillTextBasics(const CDXFEntity& record, const std::wstring& fontName, double fontSize,
    const std::wstring& raw, CACText& element, const TDXFTables& tables)
{
    element.fontFamily = CUtils::WstringToStringUTF8(fontName);
    ResolveElementColor(record, element, tables);
    TextAttributes(element).fontSize = fontSize;
    // Runs last because it is also handed the element: whatever it writes there lands on top of
    // the record's colour and font size.
    StripTextFormatting(raw, element.text, &element);
}

// The comparison is exact, without tolerance: a rotation of 90.001 or -90 does not match 90, and
// NaN matches nothing.
bool IsOneOf(double value, std::initializer_list<double> values)
{
    for (const double candidate : values)
        if (value == candidate)
            return true;
    return false;
}

// Type 1 counts as neither vertical nor horizontal whatever its rotation, so ConvertDimension
// keeps both of its offsets.
bool IsVertical(const CDXFDimension& record)
{
    return record.dimensionType != 1 && IsOneOf(record.rotation, {90.0, 270.0});
}

bool IsHorizontal(const CDXFDimension& record)
{
    return record.dimensionType != 1 && IsOneOf(record.rotation, {0.0, 180.0, 360.0});
}

int32_t DimensionKind(const CDXFDimension& record)
{
    int32_t kind = CACDimension::EOther;
    if (IsVertical(record))
        kind = CACDimension::EVertical;
    else if (IsHorizontal(record))
        kind = CACDimension::EHorizontal;
    // Types 2 and 4 override the kind found from the rotation: type 2 at rotation 0 is first
    // horizontal, then angular. ConvertDimension still flattens such a dimension, since it asks
    // about the rotation and not about this kind.
    if (record.dimensionType == 2)
        kind = CACDimension::EAngular;
    else if (record.dimensionType == 4)
        kind = CACDimension::ERadial;
    return kind;
}

} // namespace

void CopyDrawFields(const CDXFEntity& record, CACDocumentElement& element)
{
    element.layerName = record.layerName;
    element.lineTypeName = element.document.ShareName(record.lineTypeName);
    element.lineTypeScale = record.lineTypeScale;
}

void ConvertArc(const CDXFArc& record, CACArc& element, int, const TDXFTables& tables)
{
    ResolveElementColor(record, element, tables);
    element.centerX = record.x;
    element.centerY = record.y;
    element.radius = record.r;
    element.startAngle = record.startAngle;
    element.endAngle = record.endAngle;
    CopyDrawFields(record, element);
}

void ConvertCircle(const CDXFCircle& record, CACCircle& element, const TDXFTables& tables)
{
    ResolveElementColor(record, element, tables);
    element.centerX = record.x;
    element.centerY = record.y;
    element.radius = record.r;
    CopyDrawFields(record, element);
}

void ConvertLine(const CDXFLine& record, CACLine& element, const TDXFTables& tables)
{
    ResolveElementColor(record, element, tables);
    element.start = PointOf(record);
    element.end = {record.endX, record.endY, record.endZ};
    CopyDrawFields(record, element);
    element.lineTypeSize = record.thickness;
}

void ConvertLWPolyline(const CDXFLWPolyline& record, CACPath& element, int precision, const TDXFTables& tables)
{
    ResolveElementColor(record, element, tables);
    AppendPolylineLoop(record.vertices, record.IsClosed(), precision, element);
    CopyDrawFields(record, element);
    element.lineTypeSize = record.constantWidth * record.thickness;
}

void ConvertPolyline(const CDXFPolyline& record, CACPath& element, int precision, const TDXFTables& tables)
{
    ResolveElementColor(record, element, tables);
    AppendPolylineLoop(record.vertices, record.IsClosed(), precision, element);
    CopyDrawFields(record, element);
}

int PathKindFromWidths(double startWidth, double endWidth)
{
    if (startWidth == endWidth)
        return 0;
    return startWidth > endWidth ? 2 : 1;
}

void ConvertSpline(const CDXFSpline& record, CACSpline& element, int, const TDXFTables& tables)
{
    ResolveElementColor(record, element, tables);
    // With fewer than two control points the element's point list is left as it was, but the knots
    // are still copied.
    if (record.controlPoints.size() >= 2)
        for (const TDXFPoint& point : record.controlPoints)
            element.points.push_back({point.x, point.y, point.z});
    element.knots = record.knots;
}

int TextAlignmentCode(int horizontal, int vertical)
{
    // These horizontal values settle the code alone, so the vertical value is not looked at. An
    // unknown vertical value then falls back to 7, bottom left.
    if (horizontal == 3 || horizontal == 4)
        return 4;
    if (horizontal == 5)
        return 1;
    if (vertical < 0 || vertical > 3)
        return 7;
    // Vertical 3 is the top row, 2 the middle, and 0 and 1 both the bottom; an absent horizontal
    // value (-1) goes to the left column. Horizontal 1 with vertical 2 gives row 1, column 1 and
    // so code 5, the centre.
    const int row = vertical == 3 ? 0 : vertical == 2 ? 1 : 2;
    const int column = horizontal == 1 ? 1 : horizontal == 2 ? 2 : 0;
    return 3 * row + column + 1;
}

void ConvertText(const CDXFText& record, CACText& element, int, const TDXFTables& tables)
{
    FillTextBasics(record, record.styleName, record.height, record.text, element, tables);
    element.x = record.x;
    element.y = record.y;
    element.alignPoint = {record.alignmentX, record.alignmentY, record.alignmentZ};
    // A y of exactly 0 is taken as no alignment point, and one text height below the insertion
    // point is used instead: y 10 and height 2.5 give 7.5. The x and z values stay as read.
    if (element.alignPoint.y == 0.0)
        element.alignPoint.y = record.y - record.height;
    CopyDrawFields(record, element);
    element.anchor = TextAlignmentCode(record.horizontalJustification, record.verticalJustification);
}

void ConvertMText(const CDXFMText& record, CACText& element, int, const TDXFTables& tables)
{
    FillTextBasics(record, record.styleName, record.nominalHeight, record.text, element, tables);
    element.direction = PointOf(record.direction);
    element.x = record.x;
    element.y = record.y;
    element.multiLine = true;
    element.anchor = record.attachmentPoint;
    // The corner opposite the insertion point, with the box extending to the right and down: from
    // (10, 20), width 30 and height 5 give (40, 15).
    element.alignPoint = {record.x + record.referenceWidth, record.y - record.boxHeight, 0.0};
    CopyDrawFields(record, element);
}

void ConvertMultiLeader(const CDXFMultileader& record, CACMultiLeader& element, int, const TDXFTables& tables)
{
    element.fontFamily = CUtils::WstringToStringUTF8(record.fontName);
    ResolveElementColor(record, element, tables);
    TextAttributes(element).fontSize = record.textHeight;
    element.direction = PointOf(record.direction);
    for (const CDXFCoord& point : record.points)
        element.leaderPoints.push_back(PointOf(point));
    StripTextFormatting(record.text, element.text, &element);
    element.x = record.x;
    element.y = record.y;
    element.multiLine = false;
    element.anchor = 1;
    // Here the second point lies above the insertion point at the same x, unlike the MTEXT box,
    // which extends down.
    element.alignPoint = {record.x, record.y + record.boxHeight, 0.0};
    CopyDrawFields(record, element);
}

CACDimension* ConvertDimension(const CDXFDimension& record, const TDXFTables& tables, CACDocument& document)
{
    // Checked before the element is created, so a declined record leaves nothing behind in the
    // document.
    if (record.measuredPoints.size() < 2)
        return nullptr;
    const CDXFCoord& first = record.measuredPoints[0];
    const CDXFCoord& second = record.measuredPoints[1];
    double deltaX = second.x - first.x;
    double deltaY = second.y - first.y;
    // A vertical or horizontal dimension measures along one axis only, so the other offset is
    // dropped and the dimension line stays parallel to that axis.
    if (IsVertical(record))
        deltaX = 0.0;
    else if (IsHorizontal(record))
        deltaY = 0.0;
    auto* dimension = document.NewElement<CACDimension>();
    // Without dimension-style records the sizes stay 0.
    if (const TDXFDimStyle* style = tables.FindDimStyle(record.styleName)) {
        dimension->extensionLineOffset = style->extensionLineOffset;
        dimension->dimensionLineExtension = style->dimensionLineExtension;
        dimension->textHeight = style->textHeight;
    }
    StripTextFormatting(record.text, dimension->text, nullptr);
    const CDXFCoord& definition = record.definitionPoint;
    dimension->start = {definition.x, definition.y, 0.0};
    // The line runs from the definition point back by the measured offset. Points (0, 0) and (10,
    // 5) at rotation 0, with the definition point at (10, 20), give offsets 10 and 0 and an end of
    // (0, 20).
    dimension->end = {definition.x - deltaX, definition.y - deltaY, 0.0};
    dimension->textX = record.textPoint.x;
    dimension->textY = record.textPoint.y;
    ResolveElementColor(record, *dimension, tables);
    dimension->kind = DimensionKind(record);
    for (const CDXFCoord& point : record.measuredPoints)
        dimension->definitionPoints.push_back(PointOf(point));
    return dimension;
}
