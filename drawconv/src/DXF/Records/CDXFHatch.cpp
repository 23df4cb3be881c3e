/*
 * Turns the groups of a hatch into pattern fields, boundary paths, pattern lines and seed points.
 * The constructor reads the common fields first, because the x values of the walk go through
 * Extruded with the hatch's extrusionZ. HatchWalk then makes one pass with a shared index: simple
 * groups set fields directly, while a group 72 in an edge path or a group 1001 hands the index to
 * a reader that returns where to go on. A group 92 opens a path, which takes vertices until the
 * next 92, a 98 or a 53.
 */
#include "DXF/Records/CDXFHatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "DXF/DXFNumbers.h"
#include "DXF/DXFText.h"

namespace {

// Absolute tolerance on each axis: two ends closer than this in both x and y count as joined.
constexpr double kSamePoint = 1e-6;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// An edge of type 3 is passed over by this fixed number of groups, without looking at their codes.
constexpr size_t kEllipseGroups = 8;

// The result can be negative, so code that uses it as a size checks the sign first, as with
// dashCount and the declared vertex count of an extended-data path.
int32_t Count(const TDXFPair& pair)
{
    return SaturatingTruncate(DxfDouble(pair.value));
}

CDXFCoord Vertex(double x, double y, double bulge = 0.0)
{
    CDXFCoord vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.bulge = bulge;
    return vertex;
}

// The point of the path's last item (a spline edge's own x and y, never set, are 0).
std::optional<std::pair<double, double>> LastPoint(const HatchBoundaryPath& path)
{
    if (path.items.empty())
        return std::nullopt;
    // Both kinds of item convert to CDXFEntity, so one lambda reads x and y for vertices and
    // splines alike.
    return std::visit([](const CDXFEntity& item) { return std::make_pair(item.x, item.y); }, path.items.back());
}

bool Same(const std::pair<double, double>& a, const CDXFCoord& b)
{
    return std::fabs(a.first - b.x) < kSamePoint && std::fabs(a.second - b.y) < kSamePoint;
}

// The index of the first group of that code after `from`; none at the end.
std::optional<size_t> NextOfCode(TDXFGroups groups, size_t from, int32_t code)
{
    for (size_t i = from + 1; i < groups.size(); ++i)
        if (groups[i].code == code)
            return i;
    return std::nullopt;
}

// The walk over a hatch's groups.
class HatchWalk {
public:
    HatchWalk(CDXFHatch& hatch, TDXFGroups groups) : m_hatch(hatch), m_groups(groups) {}

    void Run()
    {
        // The index is a member because Take may move it: an edge reader leaves it on the last
        // group it used, and the increment here steps past that group.
        for (m_i = 0; m_i < m_groups.size(); ++m_i)
            Take(m_groups[m_i]);
    }

private:
    HatchBoundaryPath* Current() { return m_path ? &m_hatch.paths[*m_path] : nullptr; }

    void Take(const TDXFPair& pair)
    {
        switch (pair.code) {
        case 2: m_hatch.patternName = DecodeDxfText(pair.value); break;
        case 75: m_hatch.hatchStyle = Count(pair); break;
        case 76: m_hatch.patternType = Count(pair); break;
        case 78: m_hatch.patternLineCount = Count(pair); break;
        case 52: m_hatch.patternAngle = DxfDouble(pair.value); break;
        case 40:
        case 41: m_hatch.patternScale = DxfDouble(pair.value); break;
        case 91: m_hatch.boundaryPathCount = Count(pair); break;
        case 92: NewPath(Count(pair)); break;
        // A 10 only stores x; the vertex or seed point is made later, by the 20 or the 42.
        case 10: m_pendingX = Extruded(DxfDouble(pair.value), m_hatch.extrusionZ); break;
        case 20: PointY(DxfDouble(pair.value)); break;
        case 42:
            // In a path with bulges the vertex waits for its 42, so that x, y and bulge are known
            // when it is built; PointY adds no vertex to such a path.
            if (HatchBoundaryPath* path = Current(); path != nullptr && path->bulgeFlag != 0)
                path->items.emplace_back(Vertex(m_pendingX, m_pendingY, DxfDouble(pair.value)));
            break;
        case 72: Edge(pair); break;
        case 98:
            m_hatch.seedPointCount = Count(pair);
            // Closing the path sends the following 10 and 20 pairs to seedPoints instead of the
            // last boundary.
            m_path.reset();
            break;
        case 53:
            // A new 53 replaces a pattern line still waiting for dashes, which is then not stored.
            m_line = HatchPatternLine();
            m_line->angle = DxfDouble(pair.value);
            m_path.reset();
            break;
        case 43:
        case 44:
        case 45:
        case 46: PatternLineField(pair); break;
        case 79:
            if (m_line) {
                m_line->dashCount = Count(pair);
                // With no dashes no 49 will come to finish the line, so it is stored at once.
                if (m_line->dashCount == 0)
                    CompleteLine();
            }
            break;
        case 49:
            if (m_line) {
                m_line->dashes.push_back(DxfDouble(pair.value));
                // The line is stored when the announced number of dashes is in: after a 79 of 2,
                // the second 49 completes it. A negative count is taken as 0, which the size,
                // already at least 1 here, does not match.
                if (m_line->dashes.size() == static_cast<size_t>(std::max(m_line->dashCount, 0)))
                    CompleteLine();
            }
            break;
        // This reader returns the first group it did not use, unlike the edge readers, so one is
        // taken off to balance the loop's increment. It returns at least m_i + 1, so the walk
        // still moves forward.
        case 1001: m_i = ReadHatchBoundaryXData(m_hatch, m_groups, m_i) - 1; break;
        default: break;
        }
    }

    void NewPath(int32_t flags)
    {
        m_hatch.paths.emplace_back();
        m_hatch.paths.back().flags = flags;
        m_path = m_hatch.paths.size() - 1;
    }

    void PointY(double y)
    {
        m_pendingY = y;
        // A vertex is added while a path without bulges is open. With no open path and
        // seedPointCount still 0, as before the first 92, the pair is dropped.
        if (HatchBoundaryPath* path = Current(); path != nullptr && path->bulgeFlag == 0)
            path->items.emplace_back(Vertex(m_pendingX, m_pendingY));
        else if (m_hatch.seedPointCount != 0)
            m_hatch.seedPoints.push_back({m_pendingX, m_pendingY, 0.0});
    }

    void Edge(const TDXFPair& pair)
    {
        HatchBoundaryPath* path = Current();
        if (path == nullptr)
            return;
        // The same code means two things: in a polyline path it says whether bulges follow, in an
        // edge path it gives the type of the next edge.
        if (path->IsPolyline()) {
            path->bulgeFlag = DxfDouble(pair.value) > 0.0 ? 1 : 0;
            path->edgeType = 0;
            return;
        }
        path->edgeType = Count(pair);
        switch (path->edgeType) {
        case 1: m_i = ReadHatchLineEdge(m_hatch, m_groups, m_i, *path); break;
        case 2: m_i = ReadHatchArcEdge(m_hatch, m_groups, m_i, *path); break;
        case 4: m_i = ReadHatchSplineEdge(m_hatch, m_groups, m_i, *path); break;
        // The limit keeps the index on a real group: at index 40 of 45 groups the result is 44,
        // and the loop then ends at 45.
        case 3: m_i = std::min(m_i + kEllipseGroups, m_groups.size() - 1); break;
        default: break;
        }
    }

    void PatternLineField(const TDXFPair& pair)
    {
        if (!m_line)
            return;
        const double value = DxfDouble(pair.value);
        switch (pair.code) {
        case 43: m_line->baseX = value; break;
        case 44: m_line->baseY = value; break;
        case 45: m_line->offsetX = value; break;
        // Take passes only 43 to 46 here, so this is 46.
        default: m_line->offsetY = value; break;
        }
    }

    void CompleteLine()
    {
        m_hatch.patternLines.push_back(*m_line);
        // Once stored, the line is closed: further 43 to 49 groups are ignored until the next 53.
        m_line.reset();
    }

    CDXFHatch& m_hatch;
    TDXFGroups m_groups;
    size_t m_i = 0;
    // An index rather than a pointer, because appending to paths may move its elements.
    std::optional<size_t> m_path;
    std::optional<HatchPatternLine> m_line;
    double m_pendingX = 0.0;
    double m_pendingY = 0.0;
};

} // namespace

CDXFHatch::CDXFHatch(TDXFGroups groups)
{
    ReadCommonGroups(*this, groups);
    HatchWalk(*this, groups).Run();
}

size_t ReadHatchLineEdge(const CDXFHatch& hatch, TDXFGroups groups, size_t announced, HatchBoundaryPath& path)
{
    // The edge is taken to end at its 21, the y of the finish, so that group must be inside the
    // loop below.
    const std::optional<size_t> end = NextOfCode(groups, announced, 21);
    if (!end)
        return announced;
    CDXFCoord start, finish;
    for (size_t i = announced + 1; i <= *end; ++i) {
        const double value = DxfDouble(groups[i].value);
        switch (groups[i].code) {
        case 10: start.x = Extruded(value, hatch.extrusionZ); break;
        case 11: finish.x = Extruded(value, hatch.extrusionZ); break;
        case 20: start.y = value; break;
        case 21: finish.y = value; break;
        default: break;
        }
    }
    const std::optional<std::pair<double, double>> last = LastPoint(path);
    // The edge is turned round only if its finish, and not its start, touches the path's last
    // point. With the path at (10, 0), an edge from (10, 5) to (10, 0) is stored as (10, 0), (10,
    // 5). An edge touching at neither end keeps its order.
    const bool reversed = last && !Same(*last, start) && Same(*last, finish);
    path.items.emplace_back(reversed ? finish : start);
    path.items.emplace_back(reversed ? start : finish);
    return *end;
}

size_t ReadHatchArcEdge(const CDXFHatch& hatch, TDXFGroups groups, size_t announced, HatchBoundaryPath& path)
{
    // The 73 both ends the edge and gives its direction: a value above 0 is counter-clockwise. It
    // is read after the loop, which stops before it.
    const std::optional<size_t> end = NextOfCode(groups, announced, 73);
    if (!end)
        return announced;
    double centerX = 0.0, centerY = 0.0, radius = 0.0, startAngle = 0.0, endAngle = 0.0;
    for (size_t i = announced + 1; i < *end; ++i) {
        const double value = DxfDouble(groups[i].value);
        switch (groups[i].code) {
        case 10: centerX = Extruded(value, hatch.extrusionZ); break;
        case 20: centerY = value; break;
        case 40: radius = value; break;
        case 50: startAngle = value; break;
        case 51: endAngle = value; break;
        default: break;
        }
    }
    AddArcEdgeVertices(path, centerX, centerY, radius, startAngle, endAngle, DxfDouble(groups[*end].value) > 0.0);
    return *end;
}

size_t ReadHatchSplineEdge(const CDXFHatch& hatch, TDXFGroups groups, size_t announced, HatchBoundaryPath& path)
{
    // An edge without its end takes nothing: read to the entity's end from every
    // such group 72, it would cost time and memory growing with the square of the
    // groups.
    const std::optional<size_t> end = NextOfCode(groups, announced, 97);
    if (!end)
        return announced;
    CDXFSpline spline;
    double x = 0.0;
    for (size_t i = announced + 1; i < *end; ++i) {
        const TDXFPair& pair = groups[i];
        switch (pair.code) {
        case 10: x = Extruded(DxfDouble(pair.value), hatch.extrusionZ); break;
        // The 20 completes a point with the x last read, so a 10 without a 20 gives none; z is set
        // to 0.
        case 20: spline.controlPoints.push_back({x, DxfDouble(pair.value), 0.0}); break;
        case 40: spline.knots.push_back(DxfDouble(pair.value)); break;
        case 94: spline.degree = DxfInt(pair.value); break;
        case 95: spline.knotCount = Count(pair); break;
        default: break;
        }
    }
    // The whole spline becomes one item of the path, where a line or an arc adds two vertices.
    path.items.emplace_back(std::move(spline));
    return *end;
}

void AddArcEdgeVertices(HatchBoundaryPath& path, double centerX, double centerY, double radius, double startAngle,
    double endAngle, bool counterClockwise)
{
    double s = startAngle, e = endAngle;
    // Clockwise angles are mirrored again on each attempt (360 - a, then a, then 360 - a), so both
    // forms are tried against the last point. Counter-clockwise angles stay the same. The third
    // attempt appends the arc even if it touches nothing, so two vertices are added in every case.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The order is noted before the mirroring, which swaps it: 0 and 90 become 360 and 270.
        const bool reversed = s > e;
        if (!counterClockwise) {
            s = 360.0 - s;
            e = 360.0 - e;
        }
        CDXFCoord start = Vertex(centerX + radius * std::cos(s * kRadiansPerDegree),
            centerY + radius * std::sin(s * kRadiansPerDegree));
        CDXFCoord finish = Vertex(centerX + radius * std::cos(e * kRadiansPerDegree),
            centerY + radius * std::sin(e * kRadiansPerDegree));
        double sweep = reversed ? std::fabs(std::fmod(360.0 - e + s, 360.0) * kRadiansPerDegree)
                                : std::fabs((e - s) * kRadiansPerDegree);
        // The sweep, in radians, is kept on the second vertex of the arc; a negative one runs
        // clockwise.
        finish.sweepAngle = counterClockwise ? sweep : -sweep;
        const std::optional<std::pair<double, double>> last = LastPoint(path);
        // A match at the start is tested first, so a full circle, whose ends coincide, keeps its
        // direction.
        if (!last || Same(*last, start) || (!Same(*last, finish) && attempt == 2)) {
            path.items.emplace_back(start);
            path.items.emplace_back(finish);
            return;
        }
        if (Same(*last, finish)) {
            // The arc is joined by its finish, so it is stored backwards with the opposite sweep.
            // A counter-clockwise arc of radius 5 about (0, 0) from 0 to 90 degrees, met at (0,
            // 5), gives (0, 5) with sweep 0, then (5, 0) with about -1.571.
            start.sweepAngle = -finish.sweepAngle;
            finish.sweepAngle = 0.0;
            path.items.emplace_back(finish);
            path.items.emplace_back(start);
            return;
        }
    }
}

namespace {

// The extended-data reading: a cursor over the entity's groups that never passes the end.
class XDataCursor {
public:
    XDataCursor(TDXFGroups groups, size_t index) : m_groups(groups), m_i(index) {}

    bool AtEnd() const { return m_i >= m_groups.size(); }
    // Must not be called at the end, as there is no check here; callers test first or stay within
    // a counted run.
    const TDXFPair& Here() const { return m_groups[m_i]; }
    size_t Index() const { return m_i; }
    void Skip(size_t count) { m_i = std::min(m_i + count, m_groups.size()); }
    bool HereIs(int32_t code) const { return !AtEnd() && Here().code == code; }
    // Consecutive groups of the code from here on.
    size_t Run(int32_t code) const
    {
        size_t run = 0;
        while (m_i + run < m_groups.size() && m_groups[m_i + run].code == code)
            ++run;
        return run;
    }

private:
    TDXFGroups m_groups;
    size_t m_i;
};

bool ValueIs(const XDataCursor& cursor, const char* text)
{
    return !cursor.AtEnd() && std::strcmp(cursor.Here().value, text) == 0;
}

// One path of the extended data: its vertex count, then its 1040 values two (or
// three) to a vertex. Only as many vertices as the run of values holds are taken.
void ReadXDataPath(CDXFHatch& hatch, XDataCursor& cursor)
{
    const int32_t declared = Count(cursor.Here());
    cursor.Skip(1);
    if (declared < 0)
        return;
    const size_t run = cursor.Run(1040);
    const size_t wanted = static_cast<size_t>(declared);
    // With 4 vertices declared, a run of 12 values is read three to a vertex and a run of 8 two to
    // a vertex; a run of 5 gives just 2 vertices. The bound also keeps a huge declared count from
    // driving the reserve.
    const bool threeEach = wanted > 0 && run == 3 * wanted;
    const size_t count = threeEach ? wanted : std::min(wanted, run / 2);
    HatchBoundaryPath path;
    path.items.reserve(count);
    for (size_t v = 0; v < count; ++v) {
        const double x = DxfDouble(cursor.Here().value);
        cursor.Skip(1);
        const double y = DxfDouble(cursor.Here().value);
        cursor.Skip(threeEach ? 2 : 1);
        path.items.emplace_back(Vertex(x, y));
    }
    hatch.paths.push_back(std::move(path));
}

} // namespace

size_t ReadHatchBoundaryXData(CDXFHatch& hatch, TDXFGroups groups, size_t index)
{
    XDataCursor cursor(groups, index);
    // The early returns for ACAD, HATCH and 1002 resume just after the group that failed its test.
    if (!ValueIs(cursor, "ACAD"))
        return index + 1;
    cursor.Skip(1);
    if (!ValueIs(cursor, "HATCH"))
        return std::min(index + 2, groups.size());
    cursor.Skip(1);
    if (!cursor.HereIs(1002))
        return std::min(index + 3, groups.size());
    // Passes the 1002 and six groups unread; the next 1000 then holds the pattern name.
    cursor.Skip(1 + 6);
    while (!cursor.AtEnd() && !cursor.HereIs(1000))
        cursor.Skip(1);
    if (cursor.AtEnd())
        return groups.size();
    hatch.patternName = DecodeDxfText(cursor.Here().value);
    cursor.Skip(1 + 2);
    // Without this 1071 the count from group 91 stays in force. The paths read below are added
    // after those already in hatch.paths.
    if (cursor.HereIs(1071)) {
        hatch.boundaryPathCount = Count(cursor.Here());
        cursor.Skip(1);
    }
    // The paths end where the groups do, whatever the count says.
    for (int32_t path = 0; path < hatch.boundaryPathCount && !cursor.AtEnd(); ++path) {
        cursor.Skip(path == 0 ? 3 : 4);
        if (cursor.HereIs(1071))
            ReadXDataPath(hatch, cursor);
        else
            cursor.Skip(1);
    }
    cursor.Skip(1);
    return cursor.Index();
}
