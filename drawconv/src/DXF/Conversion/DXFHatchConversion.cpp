/*
 * Converts a hatch record into a hatch element: pattern data, fill colour and a boundary path with
 * one loop per boundary path of the record. The loops are built item by item, vertices becoming
 * lines or arcs and splines being sampled into straight pieces that continue the same loop. The
 * builder remembers the previous vertex because its bulge shapes the next segment. The element's
 * own colour has to be resolved before the fill colour, which reads it back. Segment and arc
 * counts grow with each segment added and cover all loops together.
 */
#include "DXF/Conversion/DXFHatchConversion.h"

#include <algorithm>
#include <cmath>

#include "DXF/Conversion/DXFColors.h"
#include "DXF/Conversion/DXFConverters.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFHatch.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACHatch.h"
#include "Drawing/CACSpline.h"
#include "Spline/SplineSampling.h"

namespace {

// Largest gap on each axis, taken separately, at which a sampled spline's two ends count as the
// same point.
constexpr double kSplineClosed = 1e-5;

struct Fill {
    int32_t red = 0, green = 0, blue = 0;

    // Splits a 0xRRGGBB value into its channels: 0xFF8000 gives 255, 128 and 0.
    void Set(int32_t color)
    {
        red = (color >> 16) & 0xFF;
        green = (color >> 8) & 0xFF;
        blue = color & 0xFF;
    }
};

// The counts come from the record's own count fields, not from the sizes of the lists that
// ConvertHatch copies later.
void CopyPattern(const CDXFHatch& record, CACHatch& hatch)
{
    hatch.patternAngle = record.patternAngle;
    hatch.patternScale = record.patternScale;
    hatch.hatchStyle = record.hatchStyle;
    hatch.patternLineCount = record.patternLineCount;
    hatch.patternType = record.patternType;
    hatch.layerName = record.layerName;
    hatch.patternName = record.patternName;
    hatch.seedPointCount = record.seedPointCount;
    hatch.boundaryPathCount = record.boundaryPathCount;
}

// Later rules overwrite earlier ones: the layer's colour, then the record's colour number, then
// the colour already resolved on the element. When none applies the fill is black.
void FillColor(const CDXFHatch& record, CACHatch& hatch, const TDXFTables& tables)
{
    Fill fill;
    if (const std::optional<int32_t> layer = LayerColor(tables, record.layerName))
        fill.Set(*layer);
    if (const std::optional<int32_t> own = ColorIndexPalette(record.colorNumber))
        fill.Set(*own);
    if (hatch.GetColor() > 0)
        fill.Set(hatch.GetColor());
    hatch.fillRed = fill.red;
    hatch.fillGreen = fill.green;
    hatch.fillBlue = fill.blue;
}

// Builds the loops of the boundary paths.
class BoundaryBuilder {
public:
    // Holds references only, so the builder must not outlive the boundary, tables, document and
    // notes given to it; ConvertHatch uses it within a single call.
    BoundaryBuilder(CACPath& boundary, int precision, const TDXFTables& tables, CACDocument& document,
        TDXFHatchNotes& notes)
        : m_boundary(boundary), m_precision(precision), m_threshold(std::pow(0.1, precision)), m_tables(tables),
          m_document(document), m_notes(notes)
    {
    }

    void Add(const HatchBoundaryPath& path)
    {
        TACSubPath loop;
        // A segment per vertex and the closing one: a loop grown by doubling kept
        // up to twice that, most of a hatch drawing's memory.
        loop.segments.reserve(path.items.size() + 1);
        std::optional<CDXFCoord> previous;
        bool lastIsSpline = false;
        for (size_t i = 0; i < path.items.size(); ++i) {
            if (const auto* spline = std::get_if<CDXFSpline>(&path.items[i])) {
                AddSpline(*spline, loop.segments, previous);
                lastIsSpline = true;
                continue;
            }
            const CDXFCoord& vertex = std::get<CDXFCoord>(path.items[i]);
            // BulgeSegment adds exactly one segment, as does the move below, so counting one per
            // vertex keeps the count equal to the segments stored.
            ++m_boundary.segmentCount;
            if (i == 0) {
                loop.segments.push_back({TACPathSegment::EMove, vertex.x, vertex.y, vertex.z, 0.0});
            } else {
                CDXFCoord from = previous.value_or(CDXFCoord());
                int arcs = 0;
                BulgeSegment(vertex, from, loop.segments, arcs, m_precision);
                m_boundary.arcCount += arcs;
            }
            previous = vertex;
            lastIsSpline = false;
        }
        // A lone vertex is left unclosed, while a lone spline is closed. After a spline the
        // closing side is straight; otherwise the last vertex's bulge bends it.
        if (path.items.size() > 1 || lastIsSpline)
            Close(loop.segments, lastIsSpline ? 0.0 : previous.value_or(CDXFCoord()).bulge);
        m_boundary.subpaths.push_back(std::move(loop));
    }

private:
    // Samples the spline and joins it to the loop, then makes its end the previous point for the
    // next item. A record without knots adds nothing.
    void AddSpline(const CDXFSpline& record, std::vector<TACPathSegment>& segments, std::optional<CDXFCoord>& previous)
    {
        if (record.knotCount <= 0)
            return;
        // A temporary element of the document, removed again once sampled.
        auto* spline = new CACSpline(m_document);
        ConvertSpline(record, *spline, m_precision, m_tables);
        bool polygon = false;
        const std::vector<TACPathSegment> sampled = SplineToPathSegments(*spline, record.degree, polygon);
        // The element registered itself with the document when constructed, so its entry has to go
        // before the delete, or the document would keep a dangling pointer. The search starts at
        // the back, where the newest entries are; next(owned).base() turns the reverse iterator
        // into a forward one to the same entry.
        const auto owned = std::find(m_document.ownedElements.rbegin(), m_document.ownedElements.rend(), spline);
        m_document.ownedElements.erase(std::next(owned).base());
        delete spline;
        m_notes.polygonSplines += polygon ? 1 : 0;
        int count = 0;
        AppendSplineSegments(segments, sampled, count);
        m_boundary.segmentCount += count;
        if (!segments.empty()) {
            // Only the position is carried over; the bulge keeps the default of CDXFCoord, since
            // the sampled pieces have none to pass on.
            CDXFCoord last;
            last.x = segments.back().x;
            last.y = segments.back().y;
            last.z = segments.back().z;
            previous = last;
        }
    }

    void Close(std::vector<TACPathSegment>& segments, double bulge)
    {
        const bool arc = std::fabs(bulge) > m_threshold;
        // The closing segment carries no end point here, its coordinates being 0, so a reader has
        // to return to the loop's starting move. The closed polylines of ConvertPolyline repeat
        // the first vertex instead.
        segments.push_back({TACPathSegment::EClose, 0.0, 0.0, 0.0, arc ? 4.0 * std::atan(bulge) : 0.0});
        ++m_boundary.segmentCount;
        m_boundary.arcCount += arc ? 1 : 0;
    }

    CACPath& m_boundary;
    int m_precision;
    double m_threshold;
    const TDXFTables& m_tables;
    CACDocument& m_document;
    TDXFHatchNotes& m_notes;
};

} // namespace

void ConvertHatch(const CDXFHatch& record, CACHatch& hatch, int precision, const TDXFTables& tables,
    CACDocument& document, TDXFHatchNotes& notes)
{
    CopyPattern(record, hatch);
    ResolveElementColor(record, hatch, tables);
    FillColor(record, hatch, tables);
    // An existing boundary is reused, and emptied below with its counts set to zero, because the
    // builder only ever adds to them.
    if (hatch.boundary == nullptr)
        hatch.boundary = document.NewElement<CACPath>();
    CACPath& boundary = *hatch.boundary;
    boundary.subpaths.clear();
    boundary.segmentCount = 0;
    boundary.arcCount = 0;
    BoundaryBuilder builder(boundary, precision, tables, document, notes);
    boundary.subpaths.reserve(record.paths.size());
    for (const HatchBoundaryPath& path : record.paths)
        builder.Add(path);
    hatch.patternLines = record.patternLines;
    hatch.seedPoints = record.seedPoints;
}

// The previous vertex's bulge wins over the current vertex's sweep angle, and a line is the
// fallback. A bulge of 1 gives a sweep of pi; with no bulge, a sweep angle of 0.5 is used as it
// stands. The arc count is added to, not reset.
void BulgeSegment(const CDXFCoord& current, const CDXFCoord& previous, std::vector<TACPathSegment>& segments,
    int& arcs, int precision)
{
    if (std::fabs(previous.bulge) > std::pow(0.1, precision)) {
        segments.push_back({TACPathSegment::EEllipticArc, current.x, current.y, current.z, 4.0 * std::atan(previous.bulge)});
        ++arcs;
    } else if (current.sweepAngle != 0.0) {
        segments.push_back({TACPathSegment::EEllipticArc, current.x, current.y, current.z, current.sweepAngle});
        ++arcs;
    } else {
        segments.push_back({TACPathSegment::ELine, current.x, current.y, current.z, 0.0});
    }
}

// An empty sampling gives an empty list, but the polygon flag is set either way.
std::vector<TACPathSegment> SplineToPathSegments(const CACSpline& spline, int degree, bool& polygon)
{
    const TSplineSamples samples = SampleSpline(spline.points, spline.knots, degree);
    polygon = samples.polygon;
    const std::vector<Point3DKX>& points = samples.points;
    std::vector<TACPathSegment> segments;
    if (points.empty())
        return segments;
    const Point3DKX& first = points.front();
    segments.push_back({TACPathSegment::EMove, first.x, first.y, first.z, 0.0});
    for (size_t i = 1; i + 1 < points.size(); ++i)
        segments.push_back({TACPathSegment::ELine, points[i].x, points[i].y, points[i].z, 0.0});
    const Point3DKX& last = points.back();
    if (std::fabs(first.x - last.x) <= kSplineClosed && std::fabs(first.y - last.y) <= kSplineClosed &&
        std::fabs(first.z - last.z) <= kSplineClosed)
        segments.push_back({TACPathSegment::EClose, first.x, first.y, first.z, 0.0});
    return segments;
}

// Lets a sampled spline continue a loop already begun: its move becomes a line from the loop's
// current end, and its close is dropped because the builder closes the whole loop itself. A move,
// four lines and a close appended to a non-empty loop add five lines and raise the count by 5.
void AppendSplineSegments(std::vector<TACPathSegment>& loop, const std::vector<TACPathSegment>& segments,
    int& count)
{
    for (TACPathSegment segment : segments) {
        if (segment.kind == TACPathSegment::EClose)
            continue;
        if (segment.kind == TACPathSegment::EMove && !loop.empty())
            segment.kind = TACPathSegment::ELine;
        loop.push_back(segment);
        ++count;
    }
}
