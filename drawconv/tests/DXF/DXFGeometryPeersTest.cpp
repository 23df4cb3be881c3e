// What a whole read puts into the document against its peers, on drawings that
// ezdxf writes (fixed seed, peers/dxf_geometry.py): polyline paths and hatch loops
// against GDAL's geometry (ogr2ogr's GeoJSON), the arcs of polylines against
// ezdxf's, the lines of blocks placed by their uses against GDAL's inlined blocks,
// and dimensions against ezdxf's reading.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DXF/DXFReader.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACDimension.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACHatch.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACUse.h"
#include "support/JsonFile.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace {

using korvex::test::ReadJsonFile;
using korvex::test::RunTool;
using korvex::test::TempDir;
using korvex::test::WidePath;

// Vertices and placed lines: equal within this part of their magnitude (at least 1).
constexpr double kEqual = 1e-9;
// GDAL's points on our bulge arcs: off the arc's circle by no more than this part of
// the drawing's size (coordinates up to 1,000).
constexpr double kOnArc = 1e-9;
constexpr double kDrawingSize = 1000.0;
// Hatch loop areas, ours with exact arcs against GDAL's chords.
constexpr double kAreaShare = 0.01;

struct XY {
    double x = 0.0;
    double y = 0.0;
};

bool Same(const XY& a, const XY& b, double share = kEqual)
{
    const auto near = [share](double u, double v) {
        return std::fabs(u - v) <= share * std::max({1.0, std::fabs(u), std::fabs(v)});
    };
    return near(a.x, b.x) && near(a.y, b.y);
}

std::string Text(const XY& p)
{
    std::ostringstream text;
    text.precision(17);
    text << "(" << p.x << ", " << p.y << ")";
    return text.str();
}

XY FromJson(const Json::Value& point)
{
    return {point[0].asDouble(), point[1].asDouble()};
}

std::vector<XY> Points(const Json::Value& coordinates)
{
    std::vector<XY> points;
    for (const Json::Value& point : coordinates)
        points.push_back(FromJson(point));
    return points;
}

using LineString = std::vector<XY>;
// The line strings of one GDAL feature.
using FeatureLines = std::vector<LineString>;

// Every line string of a GeoJSON geometry (polygon rings included), collections
// and multi-geometries flattened, in order.
void LineStrings(const Json::Value& geometry, FeatureLines& lines)
{
    const std::string type = geometry["type"].asString();
    const Json::Value& coordinates = geometry["coordinates"];
    if (type == "LineString") {
        lines.push_back(Points(coordinates));
    } else if (type == "MultiLineString" || type == "Polygon") {
        for (const Json::Value& line : coordinates)
            lines.push_back(Points(line));
    } else if (type == "MultiPolygon") {
        for (const Json::Value& polygon : coordinates)
            for (const Json::Value& ring : polygon)
                lines.push_back(Points(ring));
    } else if (type == "GeometryCollection") {
        for (const Json::Value& member : geometry["geometries"])
            LineStrings(member, lines);
    }
}

// The arc from a to b that turns by `angle` (radians, counter-clockwise positive),
// as a path's arc segment describes it.
struct Arc {
    XY centre;
    double radius = 0.0;
};

Arc ArcOf(const XY& a, const XY& b, double angle)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double chord = std::hypot(dx, dy);
    // The centre lies left of the chord for a counter-clockwise turn under half a circle.
    const double offset = chord / 2 / std::tan(angle / 2);
    return {{(a.x + b.x) / 2 - dy / chord * offset, (a.y + b.y) / 2 + dx / chord * offset},
        chord / 2 / std::fabs(std::sin(angle / 2))};
}

// Whether p lies on the segment a-b: on the straight line, or with an arc angle on
// the arc's circle. Not whether it lies between the arc's ends: GDAL 3.6 draws some
// arcs of more than half a circle the short way round their circle, so the arcs'
// sides and sweeps are judged against ezdxf's instead.
bool OnSegment(const XY& p, const XY& a, const XY& b, double angle)
{
    const double tolerance = kOnArc * kDrawingSize;
    if (angle == 0.0) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        const double t = length2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
        return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) <= tolerance;
    }
    const Arc arc = ArcOf(a, b, angle);
    return std::fabs(std::hypot(p.x - arc.centre.x, p.y - arc.centre.y) - arc.radius) <= tolerance;
}

// The point a segment goes to: a closing segment goes back to the loop's start.
XY Target(const TACPathSegment& segment, const XY& start)
{
    return segment.kind == TACPathSegment::EClose ? start : XY {segment.x, segment.y};
}

// Our loop against GDAL's points: every vertex of ours is one of GDAL's, in order,
// and every point GDAL puts between two of them lies on our segment between them.
void ExpectPathOnPoints(const TACSubPath& loop, const std::vector<XY>& theirs, const std::string& what)
{
    ASSERT_FALSE(loop.segments.empty()) << what;
    ASSERT_FALSE(theirs.empty()) << what;
    const XY start {loop.segments[0].x, loop.segments[0].y};
    ASSERT_TRUE(Same(start, theirs[0])) << what << ": starts at " << Text(start) << ", GDAL at " << Text(theirs[0]);
    XY from = start;
    size_t at = 0;
    for (size_t s = 1; s < loop.segments.size(); ++s) {
        const XY to = Target(loop.segments[s], start);
        size_t next = at + 1;
        while (next < theirs.size() && !Same(theirs[next], to))
            ++next;
        ASSERT_LT(next, theirs.size()) << what << ": vertex " << s << " " << Text(to) << " is not GDAL's";
        for (size_t k = at + 1; k < next; ++k)
            EXPECT_TRUE(OnSegment(theirs[k], from, to, loop.segments[s].arcAngle))
                << what << ": GDAL's point " << Text(theirs[k]) << " is off segment " << s << " (angle "
                << loop.segments[s].arcAngle << ")";
        at = next;
        from = to;
    }
    for (size_t k = at + 1; k < theirs.size(); ++k)
        EXPECT_TRUE(Same(theirs[k], from)) << what << ": GDAL goes on to " << Text(theirs[k]);
}

double PolygonArea(const std::vector<XY>& ring)
{
    double twice = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const XY& a = ring[i];
        const XY& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

// The area a loop encloses, its arcs exact: the polygon of its vertices and, for each
// arc, the circular segment between its chord and the arc.
double LoopArea(const TACSubPath& loop)
{
    if (loop.segments.empty())
        return 0.0;
    const XY start {loop.segments[0].x, loop.segments[0].y};
    std::vector<XY> vertices {start};
    double segments = 0.0;
    for (size_t s = 1; s < loop.segments.size(); ++s) {
        const XY to = Target(loop.segments[s], start);
        const double angle = loop.segments[s].arcAngle;
        if (angle != 0.0 && !Same(vertices.back(), to)) {
            const double radius = ArcOf(vertices.back(), to, angle).radius;
            segments += radius * radius / 2 * (angle - std::sin(angle));
        }
        if (loop.segments[s].kind != TACPathSegment::EClose)
            vertices.push_back(to);
    }
    return std::fabs(PolygonArea(vertices) + segments);
}

struct Line {
    XY start;
    XY end;
};

std::string Text(const Line& line)
{
    return Text(line.start) + "-" + Text(line.end);
}

// The lines of the drawing list as they are placed: a use's block lines through
// the use's transformation.
std::vector<Line> PlacedLines(const CACDocument& document)
{
    std::vector<Line> lines;
    for (const CACDocumentElement* element : document.elements) {
        if (const auto* line = dynamic_cast<const CACLine*>(element)) {
            lines.push_back({{line->start.x, line->start.y}, {line->end.x, line->end.y}});
            continue;
        }
        const auto* use = dynamic_cast<const CACUse*>(element);
        if (use == nullptr)
            continue;
        const auto block = document.blocks.find(use->href);
        EXPECT_NE(block, document.blocks.end()) << use->href;
        if (block == document.blocks.end())
            continue;
        const TACTransformation identity;
        const TACTransformation& t = use->GetTranformation() != nullptr ? *use->GetTranformation() : identity;
        for (const CACDocumentElement* member : block->second->blockElements) {
            const auto* line = dynamic_cast<const CACLine*>(member);
            EXPECT_NE(line, nullptr) << "the blocks hold lines only";
            if (line == nullptr)
                continue;
            Line placed {{line->start.x, line->start.y}, {line->end.x, line->end.y}};
            t.Apply(placed.start.x, placed.start.y);
            t.Apply(placed.end.x, placed.end.y);
            lines.push_back(placed);
        }
    }
    return lines;
}

struct Extents {
    XY low {INFINITY, INFINITY};
    XY high {-INFINITY, -INFINITY};

    void Add(const XY& p)
    {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
};

Extents ExtentsOf(const std::vector<Line>& lines)
{
    Extents extents;
    for (const Line& line : lines) {
        extents.Add(line.start);
        extents.Add(line.end);
    }
    return extents;
}

template <typename Element>
std::vector<const Element*> ListedOf(const CACDocument& document)
{
    std::vector<const Element*> found;
    for (const CACDocumentElement* element : document.elements)
        if (const auto* typed = dynamic_cast<const Element*>(element))
            found.push_back(typed);
    return found;
}

// The drawings, written once for all tests of the suite.
class DXFGeometryPeersTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>("korvex-dxf-geometry");
        std::string output;
        s_generated = RunTool({"/usr/bin/python3", KORVEX_DXF_GEOMETRY_SCRIPT, s_dir->Path().string()}, &output) == 0;
        s_generatorOutput = output;
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        if (!s_generated)
            GTEST_SKIP() << "ezdxf could not write the drawings (python3-ezdxf missing?): " << s_generatorOutput;
    }

    static std::filesystem::path Drawing(const std::string& name) { return s_dir->Path() / (name + ".dxf"); }

    // The line strings of GDAL's features of a drawing, in order (blocks inlined, as
    // GDAL does by default), or nothing when ogr2ogr did not run.
    static std::optional<std::vector<FeatureLines>> GdalLines(const std::string& name)
    {
        const std::filesystem::path out = s_dir->Path() / (name + ".geojson");
        std::filesystem::remove(out); // ogr2ogr writes no GeoJSON over an old one
        std::string output;
        if (RunTool({"ogr2ogr", "-f", "GeoJSON", out.string(), Drawing(name).string()}, &output) != 0 ||
            !std::filesystem::exists(out))
            return std::nullopt;
        const Json::Value root = ReadJsonFile(out);
        std::vector<FeatureLines> features;
        for (const Json::Value& feature : root["features"])
            LineStrings(feature["geometry"], features.emplace_back());
        return features;
    }

    // The drawing read whole into `document`; its listed elements of one class.
    template <typename Element>
    static std::vector<const Element*> ReadListed(const std::string& name, CACDocument& document)
    {
        EXPECT_EQ(kDxfRead, CDXFReader().ReadDxfToDocument(WidePath(Drawing(name)), document, nullptr)) << name;
        return ListedOf<Element>(document);
    }

    static constexpr const char* kNoGdal = "ogr2ogr (gdal-bin) did not run";

    static inline std::unique_ptr<TempDir> s_dir;
    static inline bool s_generated = false;
    static inline std::string s_generatorOutput;
};

TEST_F(DXFGeometryPeersTest, PolylinePathsFollowGdalsGeometry)
{
    const std::optional<std::vector<FeatureLines>> features = GdalLines("polylines");
    if (!features)
        GTEST_SKIP() << kNoGdal;
    CACDocument document(L"polylines.dxf");
    const std::vector<const CACPath*> paths = ReadListed<CACPath>("polylines", document);
    ASSERT_EQ(features->size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const FeatureLines& theirs = (*features)[i];
        ASSERT_EQ(1u, theirs.size()) << "polyline " << i;
        ASSERT_EQ(1u, paths[i]->subpaths.size()) << "polyline " << i;
        ExpectPathOnPoints(paths[i]->subpaths[0], theirs[0], "polyline " + std::to_string(i));
    }
}

// Every segment of ours from one vertex to the next is straight where ezdxf's is,
// and an arc of ezdxf's centre, radius and sweep where ezdxf's is one.
TEST_F(DXFGeometryPeersTest, PolylineArcsEqualEzdxfs)
{
    const Json::Value arcs = ReadJsonFile(s_dir->Path() / "polylines.json");
    CACDocument document(L"polylines.dxf");
    const std::vector<const CACPath*> paths = ReadListed<CACPath>("polylines", document);
    ASSERT_EQ(arcs.size(), paths.size());
    for (Json::ArrayIndex i = 0; i < arcs.size(); ++i) {
        ASSERT_EQ(1u, paths[i]->subpaths.size()) << "polyline " << i;
        const std::vector<TACPathSegment>& segments = paths[i]->subpaths[0].segments;
        ASSERT_EQ(arcs[i].size() + 1, segments.size()) << "polyline " << i;
        const XY start {segments[0].x, segments[0].y};
        XY from = start;
        for (Json::ArrayIndex s = 0; s < arcs[i].size(); ++s) {
            const std::string what = "polyline " + std::to_string(i) + " segment " + std::to_string(s + 1);
            const TACPathSegment& segment = segments[s + 1];
            const XY to = Target(segment, start);
            const Json::Value& theirs = arcs[i][s];
            if (theirs.isNull()) {
                EXPECT_EQ(0.0, segment.arcAngle) << what;
            } else {
                ASSERT_NE(0.0, segment.arcAngle) << what;
                const Arc ours = ArcOf(from, to, segment.arcAngle);
                EXPECT_TRUE(Same(ours.centre, {theirs[0].asDouble(), theirs[1].asDouble()}))
                    << what << ": centre " << Text(ours.centre);
                EXPECT_NEAR(theirs[2].asDouble(), ours.radius, kEqual * std::max(1.0, ours.radius)) << what;
                EXPECT_NEAR(theirs[3].asDouble(), std::fabs(segment.arcAngle), kEqual) << what;
            }
            from = to;
        }
    }
}

TEST_F(DXFGeometryPeersTest, HatchLoopsEncloseGdalsPolygons)
{
    const std::optional<std::vector<FeatureLines>> features = GdalLines("hatches");
    if (!features)
        GTEST_SKIP() << kNoGdal;
    CACDocument document(L"hatches.dxf");
    const std::vector<const CACHatch*> hatches = ReadListed<CACHatch>("hatches", document);
    ASSERT_EQ(features->size(), hatches.size());
    for (size_t i = 0; i < hatches.size(); ++i) {
        const FeatureLines& rings = (*features)[i];
        ASSERT_NE(hatches[i]->boundary, nullptr);
        const std::vector<TACSubPath>& loops = hatches[i]->boundary->subpaths;
        ASSERT_EQ(rings.size(), loops.size()) << "hatch " << i;
        // GDAL may put the islands in another order: areas are compared by size.
        std::vector<double> ours, theirs;
        for (const TACSubPath& loop : loops)
            ours.push_back(LoopArea(loop));
        for (const LineString& ring : rings)
            theirs.push_back(std::fabs(PolygonArea(ring)));
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        for (size_t k = 0; k < ours.size(); ++k)
            EXPECT_NEAR(theirs[k], ours[k], kAreaShare * theirs[k]) << "hatch " << i << " loop " << k;
    }
}

TEST_F(DXFGeometryPeersTest, PlacedBlockLinesEqualGdalsInlinedBlocks)
{
    const std::optional<std::vector<FeatureLines>> features = GdalLines("blocks");
    if (!features)
        GTEST_SKIP() << kNoGdal;
    std::vector<Line> theirs;
    for (const FeatureLines& lines : *features) {
        for (const LineString& line : lines) {
            ASSERT_EQ(2u, line.size());
            theirs.push_back({line[0], line[1]});
        }
    }
    CACDocument document(L"blocks.dxf");
    ReadListed<CACLine>("blocks", document);
    const std::vector<Line> ours = PlacedLines(document);
    ASSERT_EQ(theirs.size(), ours.size());

    const Extents ourExtents = ExtentsOf(ours), theirExtents = ExtentsOf(theirs);
    EXPECT_TRUE(Same(ourExtents.low, theirExtents.low)) << Text(ourExtents.low) << " " << Text(theirExtents.low);
    EXPECT_TRUE(Same(ourExtents.high, theirExtents.high)) << Text(ourExtents.high) << " " << Text(theirExtents.high);
    // Every placed line of ours is one of GDAL's, each of theirs taken once.
    std::vector<bool> taken(theirs.size(), false);
    for (const Line& line : ours) {
        size_t k = 0;
        while (k < theirs.size() && (taken[k] || !Same(line.start, theirs[k].start) || !Same(line.end, theirs[k].end)))
            ++k;
        EXPECT_LT(k, theirs.size()) << "placed line " << Text(line) << " is not among GDAL's";
        if (k < theirs.size())
            taken[k] = true;
    }
}

// A dimension as ezdxf reads it, in the terms of the document: the points it
// measures, the point its line starts at, its kind and its line's delta.
struct ExpectedDimension {
    std::vector<XY> points;
    XY definition;
    int kind = CACDimension::EOther;
    XY delta;
};

// From ezdxf's row (dimensions.json): a linear or aligned dimension measures its
// points 2 and 3 and starts at its definition point; an angular one (two lines)
// measures its definition point and points 2 to 4 and starts at point 5, where its
// arc lies. Radial and other dimensions measure one point and make no element.
std::optional<ExpectedDimension> Expected(const Json::Value& row)
{
    const int type = row[0].asInt();
    const double rotation = row[1].asDouble();
    ExpectedDimension expected;
    if (type == 0 || type == 1) {
        expected.points = {FromJson(row[3]), FromJson(row[4])};
        expected.definition = FromJson(row[2]);
    } else if (type == 2) {
        expected.points = {FromJson(row[2]), FromJson(row[3]), FromJson(row[4]), FromJson(row[6])};
        expected.definition = FromJson(row[7]);
    } else {
        return std::nullopt;
    }
    // The line is drawn along the rotation's axis for every type but aligned.
    expected.delta = {expected.points[1].x - expected.points[0].x, expected.points[1].y - expected.points[0].y};
    if (type != 1 && (rotation == 0.0 || rotation == 180.0)) {
        expected.kind = CACDimension::EHorizontal;
        expected.delta.y = 0.0;
    } else if (type != 1 && (rotation == 90.0 || rotation == 270.0)) {
        expected.kind = CACDimension::EVertical;
        expected.delta.x = 0.0;
    }
    if (type == 2)
        expected.kind = CACDimension::EAngular;
    return expected;
}

TEST_F(DXFGeometryPeersTest, DimensionPointsAndKindsEqualEzdxfs)
{
    const Json::Value rows = ReadJsonFile(s_dir->Path() / "dimensions.json");
    CACDocument document(L"dimensions.dxf");
    const std::vector<const CACDimension*> ours = ReadListed<CACDimension>("dimensions", document);
    std::vector<std::pair<ExpectedDimension, Json::Value>> expected;
    for (const Json::Value& row : rows)
        if (const std::optional<ExpectedDimension> dimension = Expected(row))
            expected.emplace_back(*dimension, row);
    ASSERT_GT(rows.size(), expected.size()) << "the drawing holds a radial dimension";
    ASSERT_EQ(expected.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const auto& [theirs, row] = expected[i];
        const std::string what = "dimension " + std::to_string(i) + " of type " + row[0].asString();
        const CACDimension& dimension = *ours[i];
        EXPECT_EQ(theirs.kind, dimension.kind) << what << " rotation " << row[1].asDouble();
        ASSERT_EQ(theirs.points.size(), dimension.definitionPoints.size()) << what;
        for (size_t k = 0; k < theirs.points.size(); ++k)
            EXPECT_TRUE(Same(theirs.points[k], {dimension.definitionPoints[k].x, dimension.definitionPoints[k].y}))
                << what << " point " << k;
        const XY& start = theirs.definition;
        EXPECT_TRUE(Same(start, {dimension.start.x, dimension.start.y})) << what;
        EXPECT_TRUE(Same({start.x - theirs.delta.x, start.y - theirs.delta.y}, {dimension.end.x, dimension.end.y}))
            << what << " ends at " << Text(XY {dimension.end.x, dimension.end.y});
        EXPECT_TRUE(Same(FromJson(row[5]), {dimension.textX, dimension.textY})) << what;
    }
}

} // namespace
