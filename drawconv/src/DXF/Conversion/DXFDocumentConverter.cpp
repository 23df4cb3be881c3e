/*
 * Builds one document element per entity record and holds back those with a number that is NaN or
 * infinite. Convert lets Build create and fill the element by kind, then walks the finished
 * element's numbers, so one check covers values read from the record and values computed on the
 * way. The caller gets the element, or null when there is nothing to list. Counts of rejected
 * elements and of splines drawn as polygons gather in the converter until TakeCounts collects
 * them.
 */
#include "DXF/Conversion/DXFDocumentConverter.h"

#include <cmath>
#include <utility>

#include "DXF/Conversion/DXFConverters.h"
#include "DXF/Conversion/DXFHatchConversion.h"
#include "DXF/DXFEntities.h"
#include "DXF/Records/CDXFArc.h"
#include "DXF/Records/CDXFCircle.h"
#include "DXF/Records/CDXFDimension.h"
#include "DXF/Records/CDXFHatch.h"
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
#include "Drawing/CACHatch.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACSpline.h"

namespace {

// The cast is unchecked: the kind passed to Convert must match the record's real class, or the
// fields read are undefined.
template <typename Record>
const Record& As(const CDXFEntity& record)
{
    return static_cast<const Record&>(record);
}

bool Finite(std::initializer_list<double> values)
{
    for (const double value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// The braced list of doubles selects the initializer_list overload, not this one again, so the
// call does not recurse.
bool Finite(const Point3DKX& point)
{
    return Finite({point.x, point.y, point.z});
}

bool Finite(const std::vector<Point3DKX>& points)
{
    for (const Point3DKX& point : points)
        if (!Finite(point))
            return false;
    return true;
}

bool Finite(const std::vector<TACSubPath>& loops)
{
    for (const TACSubPath& loop : loops)
        for (const TACPathSegment& segment : loop.segments)
            if (!Finite({segment.x, segment.y, segment.z, segment.arcAngle}))
                return false;
    return true;
}

// Covers the numbers that elements of different kinds have in common. The draw attributes are
// optional, and a null pointer means there is nothing to check.
bool CommonFinite(const CACDocumentElement& element)
{
    const TACDrawAttributes* attributes = element.drawAttributes.get();
    return Finite({element.lineTypeScale, element.lineTypeSize}) &&
           (attributes == nullptr || Finite({attributes->lineWidth, attributes->fontSize}));
}

bool TextFinite(const CACText& text)
{
    return Finite({text.x, text.y}) && Finite(text.alignPoint) && Finite(text.direction);
}

// The boundary is a path of its own that is not passed to IsElementFinite separately, so its
// segments are checked here; one bad coordinate in a loop rejects the whole hatch.
bool HatchFinite(const CACHatch& hatch)
{
    if (!Finite({hatch.patternAngle, hatch.patternScale}) || !Finite(hatch.seedPoints))
        return false;
    if (hatch.boundary != nullptr && !Finite(hatch.boundary->subpaths))
        return false;
    for (const HatchPatternLine& line : hatch.patternLines) {
        if (!Finite({line.angle, line.baseX, line.baseY, line.offsetX, line.offsetY}))
            return false;
        for (const double dash : line.dashes)
            if (!std::isfinite(dash))
                return false;
    }
    return true;
}

// Picks the check by the element's real class. An element of a class not named here passes, so a
// new kind with numbers of its own needs a branch, as does a new numeric field in an existing one.
bool KindFinite(const CACDocumentElement& element)
{
    if (const auto* dimension = dynamic_cast<const CACDimension*>(&element))
        return Finite(dimension->start) && Finite(dimension->end) && Finite(dimension->definitionPoints) &&
               Finite({dimension->textX, dimension->textY, dimension->extensionLineOffset,
                   dimension->dimensionLineExtension, dimension->textHeight});
    if (const auto* line = dynamic_cast<const CACLine*>(&element))
        return Finite(line->start) && Finite(line->end);
    if (const auto* arc = dynamic_cast<const CACArc*>(&element))
        return Finite({arc->centerX, arc->centerY, arc->radius, arc->startAngle, arc->endAngle});
    if (const auto* circle = dynamic_cast<const CACCircle*>(&element))
        return Finite({circle->centerX, circle->centerY, circle->radius});
    if (const auto* path = dynamic_cast<const CACPath*>(&element))
        return Finite(path->subpaths);
    if (const auto* spline = dynamic_cast<const CACSpline*>(&element)) {
        for (const double knot : spline->knots)
            if (!std::isfinite(knot))
                return false;
        return Finite(spline->points);
    }
    if (const auto* hatch = dynamic_cast<const CACHatch*>(&element))
        return HatchFinite(*hatch);
    // Has to come before the CACText test: a multileader is also a CACText, and that branch would
    // accept it without looking at its leader points.
    if (const auto* leader = dynamic_cast<const CACMultiLeader*>(&element))
        return TextFinite(*leader) && Finite(leader->leaderPoints);
    if (const auto* text = dynamic_cast<const CACText*>(&element))
        return TextFinite(*text);
    return true;
}

} // namespace

bool IsElementFinite(const CACDocumentElement& element)
{
    return CommonFinite(element) && KindFinite(element);
}

// Null has two sources. Build returns it for an unsupported kind or a dimension with too few
// points, which is not counted; an element that fails the check is counted as rejected.
CACDocumentElement* DXFDocumentConverter::Convert(int kind, const CDXFEntity& record, const TDXFTables& tables,
    CACDocument& document)
{
    CACDocumentElement* element = Build(kind, record, tables, document);
    if (element == nullptr || IsElementFinite(*element))
        return element;
    // The element stays owned by the document, unlisted.
    ++m_counts.rejected;
    return nullptr;
}

// Hands over the totals and starts again from fresh ones, so a second call straight after the
// first reports nothing and no element is counted twice.
TDXFConversionCounts DXFDocumentConverter::TakeCounts()
{
    return std::exchange(m_counts, TDXFConversionCounts());
}

// Apart from dimensions, each case creates the element in the document before converting, so the
// document owns it even if Convert then rejects it.
CACDocumentElement* DXFDocumentConverter::Build(int kind, const CDXFEntity& record, const TDXFTables& tables,
    CACDocument& document)
{
    switch (kind) {
    case DXFKind::Arc: {
        auto* arc = document.NewElement<CACArc>();
        ConvertArc(As<CDXFArc>(record), *arc, kDxfPrecision, tables);
        return arc;
    }
    case DXFKind::Circle: {
        auto* circle = document.NewElement<CACCircle>();
        ConvertCircle(As<CDXFCircle>(record), *circle, tables);
        return circle;
    }
    case DXFKind::Line: {
        auto* line = document.NewElement<CACLine>();
        ConvertLine(As<CDXFLine>(record), *line, tables);
        return line;
    }
    // A leader arrives in the same record class as a lightweight polyline and differs only in its
    // end mark, which is fixed at 1 instead of being worked out from the widths. A start width of
    // 3 and an end width of 0 would give a polyline 2.
    case DXFKind::Leader:
    case DXFKind::LWPolyline: {
        const auto& polyline = As<CDXFLWPolyline>(record);
        auto* path = document.NewElement<CACPath>();
        path->endMarks = kind == DXFKind::Leader ? 1 : PathKindFromWidths(polyline.startWidth, polyline.endWidth);
        ConvertLWPolyline(polyline, *path, kDxfPrecision, tables);
        return path;
    }
    case DXFKind::Polyline: {
        const auto& polyline = As<CDXFPolyline>(record);
        auto* path = document.NewElement<CACPath>();
        path->endMarks = PathKindFromWidths(polyline.startWidth, polyline.endWidth);
        ConvertPolyline(polyline, *path, kDxfPrecision, tables);
        return path;
    }
    case DXFKind::Spline: {
        auto* spline = document.NewElement<CACSpline>();
        ConvertSpline(As<CDXFSpline>(record), *spline, kDxfPrecision, tables);
        return spline;
    }
    case DXFKind::Text: {
        auto* text = document.NewElement<CACText>();
        ConvertText(As<CDXFText>(record), *text, kDxfPrecision, tables);
        return text;
    }
    case DXFKind::MText: {
        auto* text = document.NewElement<CACText>();
        ConvertMText(As<CDXFMText>(record), *text, kDxfPrecision, tables);
        return text;
    }
    case DXFKind::Multileader: {
        auto* leader = document.NewElement<CACMultiLeader>();
        ConvertMultiLeader(As<CDXFMultileader>(record), *leader, kDxfPrecision, tables);
        return leader;
    }
    case DXFKind::Hatch: {
        auto* hatch = document.NewElement<CACHatch>();
        TDXFHatchNotes notes;
        ConvertHatch(As<CDXFHatch>(record), *hatch, kDxfPrecision, tables, document, notes);
        // Added before the finite check, so the splines of a hatch that is then rejected still
        // count.
        m_counts.polygonSplines += notes.polygonSplines;
        return hatch;
    }
    // The conversion creates the element itself and may return null, which passes through Convert
    // unchanged.
    case DXFKind::Dimension: return ConvertDimension(As<CDXFDimension>(record), tables, document);
    default: return nullptr;
    }
}
