/*
 * Turns hand-written HATCH groups into a parsed record and then into a drawing hatch, and checks
 * both. Each test joins Header with path, edge or extended-data pairs into one list; Converted
 * parses that list, runs ConvertHatch and keeps the results, so a test can compare the record's
 * path items with the boundary segments made from them. The order of the pairs matters, because
 * codes such as 10, 40 and 72 take their meaning from the groups before them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "DXF/Conversion/DXFHatchConversion.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFHatch.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACHatch.h"
#include "support/DxfGroups.h"

namespace {

using korvex::test::Concat;
using korvex::test::DxfPairs;
using korvex::test::GroupList;

constexpr double kPi = std::numbers::pi;

// Gives the groups common to every hatch here. Group 62 is added only for a non-empty colour, so
// the default leaves the entity without a colour of its own. Layer "0" in group 8 is the name
// RedLayer uses, which lets the colour tests find that layer.
DxfPairs Header(const std::string& color = "")
{
    DxfPairs pairs{{0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {2, "ANSI31"}, {70, "0"}};
    if (!color.empty())
        pairs.push_back({62, color});
    return pairs;
}

// Runs the whole conversion in its constructor and keeps its inputs and results alive together.
// Members are initialised in declaration order, not in the order of the initialiser list, so
// groups must stay above record, which is built from it. The default tables hold no layers.
struct Converted {
    explicit Converted(const DxfPairs& pairs, const TDXFTables& tables = TDXFTables())
        : groups(pairs), record(groups), hatch(new CACHatch(document))
    {
        ConvertHatch(record, *hatch, 9, tables, document, notes);
    }

    // Uses at(), so a subpath that was not produced throws and fails the test instead of reading
    // past the vector.
    const std::vector<TACPathSegment>& Loop(size_t i) const { return hatch->boundary->subpaths.at(i).segments; }

    GroupList groups;
    CDXFHatch record;
    // Must stay above hatch, whose initialiser passes this document to the new CACHatch.
    CACDocument document{L"d"};
    // A plain pointer with no delete here: the hatch is among the document's ownedElements and
    // lives as long as the document.
    CACHatch* hatch;
    TDXFHatchNotes notes;
};

// One closed polyline path (92 is 2, 73 is 1) through (0,0), (10,0) and (10,10). A bulge in 42
// belongs to the side that leaves its vertex, so only the side from (0,0) to (10,0) is curved.
const DxfPairs kBulgePath{{91, "1"}, {92, "2"}, {72, "1"}, {73, "1"}, {93, "3"}, {10, "0"}, {20, "0"}, {42, "1"},
    {10, "10"}, {20, "0"}, {42, "0"}, {10, "10"}, {20, "10"}, {42, "0"}, {97, "0"}};

TEST(DXFHatches, BulgePolylinePath)
{
    const Converted c(Concat({Header(), kBulgePath}));
    ASSERT_EQ(1u, c.hatch->boundary->subpaths.size());
    const auto& loop = c.Loop(0);
    ASSERT_EQ(4u, loop.size());
    EXPECT_EQ(TACPathSegment::EMove, loop[0].kind);
    EXPECT_EQ(TACPathSegment::EEllipticArc, loop[1].kind);
    // A bulge is the tangent of a quarter of the arc's angle, so bulge 1 gives 4 * atan(1) = pi, a
    // half circle ending at (10,0).
    EXPECT_DOUBLE_EQ(kPi, loop[1].arcAngle);
    EXPECT_EQ(10.0, loop[1].x);
    EXPECT_EQ(TACPathSegment::ELine, loop[2].kind);
    EXPECT_EQ(TACPathSegment::EClose, loop[3].kind);
    EXPECT_EQ(0.0, loop[3].arcAngle);
    EXPECT_EQ(4, c.hatch->boundary->segmentCount);
    EXPECT_EQ(1, c.hatch->boundary->arcCount);
    EXPECT_FALSE(c.hatch->boundary->subpaths[0].inside);

    DxfPairs closingBulge = kBulgePath;
    closingBulge[13].second = "0.5"; // the last vertex's bulge
    const Converted closing(Concat({Header(), closingBulge}));
    // The last vertex's bulge bends the side back to the start, and the closing segment itself
    // carries that arc, here about 1.855 radians. The arc count therefore rises from 1 to 2 while
    // the segment count stays at 4.
    EXPECT_DOUBLE_EQ(4.0 * std::atan(0.5), closing.Loop(0).back().arcAngle);
    EXPECT_EQ(2, closing.hatch->boundary->arcCount);
    EXPECT_EQ(4, closing.hatch->boundary->segmentCount);
}

// Each line edge adds both its end points to the items, so a corner shared by two edges appears
// twice. Here (10,0) is items[1] and items[2], which gives the boundary a straight segment of no
// length between them.
TEST(DXFHatches, LineEdgesJoinedAndReversed)
{
    const DxfPairs edges{{91, "1"}, {92, "1"}, {93, "2"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
        {72, "1"}, {10, "10"}, {20, "0"}, {11, "10"}, {21, "10"}};
    const Converted joined(Concat({Header(), edges}));
    const auto& items = joined.record.paths.at(0).items;
    ASSERT_EQ(4u, items.size());
    EXPECT_EQ(10.0, std::get<CDXFCoord>(items[1]).x);
    EXPECT_EQ(10.0, std::get<CDXFCoord>(items[2]).x);
    EXPECT_EQ(0.0, std::get<CDXFCoord>(items[2]).y);
    EXPECT_EQ(10.0, std::get<CDXFCoord>(items[3]).y);
    EXPECT_EQ(5u, joined.Loop(0).size()); // start, three straight, close
    EXPECT_EQ(5, joined.hatch->boundary->segmentCount);

    DxfPairs reversedEdges = edges;
    reversedEdges[10].second = "10"; // the second edge runs (10,10) -> (10,0)
    reversedEdges[12].second = "0";
    const Converted reversed(Concat({Header(), reversedEdges}));
    // The second edge's end (10,0), not its start, meets the end of the first. The edge is
    // therefore turned round and gives (10,0), then (10,10), the same items as above.
    const auto& turned = reversed.record.paths.at(0).items;
    ASSERT_EQ(4u, turned.size());
    EXPECT_EQ(0.0, std::get<CDXFCoord>(turned[2]).y);
    EXPECT_EQ(10.0, std::get<CDXFCoord>(turned[3]).y);

    // A line edge whose 21 never comes: nothing, and its groups are read at hatch level.
    const Converted unended(Concat({Header(), {{92, "1"}, {72, "1"}, {10, "3"}, {20, "4"}}}));
    ASSERT_EQ(1u, unended.record.paths.at(0).items.size());
    EXPECT_EQ(3.0, std::get<CDXFCoord>(unended.record.paths[0].items[0]).x);
}

// An arc edge becomes two points, its start and its end, worked out from centre, radius and
// angles. The sweep is stored on the point the arc arrives at, so the first point has sweep 0.
TEST(DXFHatches, ArcEdges)
{
    struct Case {
        const char* counterClockwise;
        double endY, sweep;
    };
    // Both cases start at (1,0) with angles 0 to 90. Counterclockwise the arc ends at (0,1) with
    // sweep pi/2; with 73 at 0 the angles are measured clockwise, so it ends at (0,-1) with sweep
    // -pi/2.
    for (const Case& c : {Case{"1", 1.0, kPi / 2}, Case{"0", -1.0, -kPi / 2}}) {
        const Converted converted(Concat({Header(), {{92, "1"}, {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"},
            {50, "0"}, {51, "90"}, {73, c.counterClockwise}}}));
        const auto& items = converted.record.paths.at(0).items;
        ASSERT_EQ(2u, items.size());
        EXPECT_NEAR(1.0, std::get<CDXFCoord>(items[0]).x, 1e-12);
        EXPECT_NEAR(0.0, std::get<CDXFCoord>(items[0]).y, 1e-12);
        EXPECT_EQ(0.0, std::get<CDXFCoord>(items[0]).sweepAngle);
        EXPECT_NEAR(0.0, std::get<CDXFCoord>(items[1]).x, 1e-12);
        EXPECT_NEAR(c.endY, std::get<CDXFCoord>(items[1]).y, 1e-12);
        EXPECT_DOUBLE_EQ(c.sweep, std::get<CDXFCoord>(items[1]).sweepAngle);
        // The sweep makes the second segment an arc.
        EXPECT_EQ(TACPathSegment::EEllipticArc, converted.Loop(0)[1].kind);
        EXPECT_DOUBLE_EQ(c.sweep, converted.Loop(0)[1].arcAngle);
    }
    // An arc whose end meets the path's last point is taken from its end.
    const Converted joined(Concat({Header(), {{92, "1"}, {72, "1"}, {10, "5"}, {20, "5"}, {11, "0"}, {21, "1"},
        {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}, {73, "1"}}}));
    // The line ends at (0,1), which is also the arc's end. The arc is entered there and left at
    // (1,0), so its sweep changes sign to -pi/2.
    const auto& items = joined.record.paths.at(0).items;
    ASSERT_EQ(4u, items.size());
    EXPECT_NEAR(1.0, std::get<CDXFCoord>(items[2]).y, 1e-12);
    EXPECT_EQ(0.0, std::get<CDXFCoord>(items[2]).sweepAngle);
    EXPECT_NEAR(1.0, std::get<CDXFCoord>(items[3]).x, 1e-12);
    EXPECT_DOUBLE_EQ(-kPi / 2, std::get<CDXFCoord>(items[3]).sweepAngle);
}

TEST(DXFHatches, EllipticEdgesSeedPointsAndPatternLines)
{
    // The same codes serve several parts of this list: 10 and 20 are the ellipse's centre after
    // 72, but seed points after 98. Likewise 53 opens a new pattern line, whose dashes are the 49
    // groups announced by 79.
    const Converted ellipse(Concat({Header(), {{91, "1"}, {92, "1"}, {93, "1"}, {72, "3"}, {10, "5"}, {20, "5"},
        {11, "1"}, {21, "0"}, {40, "0.5"}, {50, "0"}, {51, "360"}, {73, "1"}, {97, "0"}, {75, "1"}, {76, "1"},
        {52, "45"}, {41, "2"}, {78, "2"}, {53, "45"}, {43, "0"}, {44, "0"}, {45, "-2"}, {46, "2"}, {79, "2"},
        {49, "1"}, {49, "-0.5"}, {53, "90"}, {43, "1"}, {79, "3"}, {49, "1"}, {53, "0"}, {46, "3"}, {79, "0"},
        {47, "1"}, {98, "2"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}}}));
    ASSERT_EQ(1u, ellipse.hatch->boundary->subpaths.size());
    // The elliptic edge adds no segments, but its path still takes a place among the subpaths, so
    // later paths would keep their index.
    EXPECT_TRUE(ellipse.Loop(0).empty());
    EXPECT_EQ(0, ellipse.hatch->boundary->segmentCount);
    const CACHatch& hatch = *ellipse.hatch;
    EXPECT_EQ(L"ANSI31", hatch.patternName);
    EXPECT_EQ(1, hatch.hatchStyle);
    EXPECT_EQ(1, hatch.patternType);
    EXPECT_EQ(45.0, hatch.patternAngle);
    EXPECT_EQ(2.0, hatch.patternScale);
    EXPECT_EQ(2, hatch.patternLineCount);
    EXPECT_EQ(1, hatch.boundaryPathCount);
    EXPECT_EQ(2, hatch.seedPointCount);
    EXPECT_EQ(L"0", hatch.layerName);
    // The line never completed (three dashes announced, one given) is dropped.
    ASSERT_EQ(2u, hatch.patternLines.size());
    EXPECT_EQ(45.0, hatch.patternLines[0].angle);
    EXPECT_EQ(-2.0, hatch.patternLines[0].offsetX);
    EXPECT_EQ((std::vector<double>{1, -0.5}), hatch.patternLines[0].dashes);
    // This is the third line of the list, moved up by the dropped one. Its angle 0 and offset 3
    // come out as written, although the hatch has angle 45 and scale 2: neither is applied to the
    // stored lines.
    EXPECT_EQ(0.0, hatch.patternLines[1].angle);
    EXPECT_EQ(3.0, hatch.patternLines[1].offsetY);
    ASSERT_EQ(2u, hatch.seedPoints.size());
    EXPECT_EQ(3.0, hatch.seedPoints[1].x);
    EXPECT_EQ(4.0, hatch.seedPoints[1].y);
}

// Colour number 1 is red in the standard palette. The name must equal group 8 of Header for the
// lookup to succeed.
TDXFLayer RedLayer()
{
    TDXFLayer layer;
    layer.name = L"0";
    layer.colorNumber = 1;
    return layer;
}

TEST(DXFHatches, FillColours)
{
    TDXFTables tables;
    tables.layers = {RedLayer()};
    struct Case {
        std::string color;
        int32_t red, green, blue;
    };
    // 256 means by layer and takes the layer's red, 3 is green whatever the layer says, and 0, by
    // block, also ends at the layer's colour.
    for (const Case& c : {Case{"256", 255, 0, 0}, Case{"3", 0, 255, 0}, Case{"0", 255, 0, 0}}) {
        const Converted converted(Concat({Header(c.color), kBulgePath}), tables);
        EXPECT_EQ(c.red, converted.hatch->fillRed) << c.color;
        EXPECT_EQ(c.green, converted.hatch->fillGreen) << c.color;
        EXPECT_EQ(c.blue, converted.hatch->fillBlue) << c.color;
    }
    // A true colour: the element's colour gives the fill.
    const Converted trueColor(Concat({Header(), {{420, "1193046"}}, kBulgePath}), tables);
    // 1193046 is 0x123456, with red in the highest of the three bytes and blue in the lowest.
    EXPECT_EQ(0x12, trueColor.hatch->fillRed);
    EXPECT_EQ(0x34, trueColor.hatch->fillGreen);
    EXPECT_EQ(0x56, trueColor.hatch->fillBlue);
    // Without layers and colours, black.
    const Converted plain(Concat({Header(), kBulgePath}));
    EXPECT_EQ(0, plain.hatch->fillRed);
    EXPECT_FALSE(plain.hatch->IsColorSet());
}

// Builds the ACAD/HATCH extended data with a pattern name, a path count, a vertex count and the
// corners of a square of side 5. The counts are texts of their own, so a test can announce more
// than the four vertices that follow. With three values per vertex, a 7 follows each x and y.
DxfPairs XData(int valuesPerVertex, const std::string& pathCount = "1", const std::string& vertexCount = "4")
{
    DxfPairs pairs{{1001, "ACAD"}, {1000, "HATCH"}, {1002, "{"}};
    for (int i = 0; i < 6; ++i)
        pairs.push_back({1070, "1"});
    pairs.insert(pairs.end(), {{1000, "XPAT"}, {1070, "0"}, {1070, "0"}, {1071, pathCount}, {1070, "0"}, {1070, "0"},
        {1070, "0"}, {1071, vertexCount}});
    const double square[4][2] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
    for (const auto& vertex : square) {
        pairs.push_back({1040, std::to_string(vertex[0])});
        pairs.push_back({1040, std::to_string(vertex[1])});
        if (valuesPerVertex == 3)
            pairs.push_back({1040, "7"});
    }
    pairs.push_back({1002, "}"});
    return pairs;
}

TEST(DXFHatches, ExtendedDataPaths)
{
    for (const int values : {2, 3}) {
        const Converted c(Concat({Header(), kBulgePath, XData(values)}));
        EXPECT_EQ(L"XPAT", c.hatch->patternName) << values;
        EXPECT_EQ(1, c.hatch->boundaryPathCount);
        ASSERT_EQ(2u, c.record.paths.size());
        // The extended path is added after the ordinary one, hence index 1. Were three-value
        // vertices read as pairs, the second would be (7,5) instead of (5,0).
        const auto& items = c.record.paths[1].items;
        ASSERT_EQ(4u, items.size()) << values;
        EXPECT_EQ(5.0, std::get<CDXFCoord>(items[1]).x) << values;
        EXPECT_EQ(0.0, std::get<CDXFCoord>(items[1]).y) << values;
        EXPECT_EQ(5.0, std::get<CDXFCoord>(items[2]).y) << values;
        ASSERT_EQ(2u, c.hatch->boundary->subpaths.size());
        EXPECT_EQ(5u, c.Loop(1).size());
    }
    // Not ACAD/HATCH/1002: nothing taken.
    DxfPairs other = XData(2);
    other[1].second = "OTHER";
    const Converted ignored(Concat({Header(), kBulgePath, other}));
    EXPECT_EQ(L"ANSI31", ignored.hatch->patternName);
    EXPECT_EQ(1u, ignored.record.paths.size());
}

TEST(DXFHatches, HugeExtendedDataCountsStayBounded)
{
    const auto started = std::chrono::steady_clock::now();
    // A vertex count of 2^31 over a run of eight values: four vertices, no padding.
    const Converted vertices(Concat({Header(), XData(2, "1", "2147483648")}));
    ASSERT_EQ(1u, vertices.record.paths.size());
    EXPECT_EQ(4u, vertices.record.paths[0].items.size());
    // A short run: only whole vertices, none at the origin.
    DxfPairs shortRun = XData(2, "1", "4");
    // Removes the last three coordinates but keeps the closing brace. Five values remain, which
    // make two whole vertices and one value left over.
    shortRun.erase(shortRun.end() - 4, shortRun.end() - 1);
    const Converted cut(Concat({Header(), shortRun}));
    ASSERT_EQ(1u, cut.record.paths.size());
    EXPECT_EQ(2u, cut.record.paths[0].items.size());
    // A path count of 2^31: the paths end with the groups.
    const Converted paths(Concat({Header(), XData(2, "2147483648", "4")}));
    // 2^31 is one more than a 32-bit integer can hold, so the stored count stops at 2147483647.
    // Only one path is built all the same.
    EXPECT_EQ(2147483647, paths.hatch->boundaryPathCount);
    EXPECT_EQ(1u, paths.record.paths.size());
    // A loop that ran to the announced counts rather than to the end of the groups could exceed
    // this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// Describes one spline edge with control points (0,0), (1,2), (3,2) and (4,0). The knot count in
// 95 follows the list passed in, while 96 stays at 4, so a short list gives a spline whose knots
// do not fit its points. With ended false the final 97 is left out.
DxfPairs SplineEdge(const std::string& degree, const std::vector<std::string>& knots, bool ended = true)
{
    DxfPairs pairs{{91, "1"}, {92, "1"}, {93, "1"}, {72, "4"}, {94, degree}, {73, "0"}, {74, "0"},
        {95, std::to_string(knots.size())}, {96, "4"}};
    for (const std::string& knot : knots)
        pairs.push_back({40, knot});
    for (const auto& [x, y] : std::vector<std::pair<const char*, const char*>>{{"0", "0"}, {"1", "2"}, {"3", "2"},
             {"4", "0"}}) {
        pairs.push_back({10, x});
        pairs.push_back({20, y});
    }
    if (ended)
        pairs.push_back({97, "0"});
    return pairs;
}

TEST(DXFHatches, SplineEdges)
{
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots, which this list has, so the curve
    // is sampled.
    const Converted cubic(Concat({Header(), SplineEdge("3", {"0", "0", "0", "0", "1", "1", "1", "1"})}));
    ASSERT_EQ(1u, cubic.record.paths.at(0).items.size());
    const auto& loop = cubic.Loop(0);
    // Eleven samples: a start, nine straight segments (the last sample is not
    // added), then the path's closing segment.
    ASSERT_EQ(11u, loop.size());
    EXPECT_EQ(TACPathSegment::EMove, loop[0].kind);
    EXPECT_EQ(TACPathSegment::ELine, loop[9].kind);
    EXPECT_EQ(TACPathSegment::EClose, loop[10].kind);
    EXPECT_EQ(11, cubic.hatch->boundary->segmentCount);
    EXPECT_EQ(0u, cubic.notes.polygonSplines);
    // The temporary spline is gone from the document: the hatch and its boundary remain.
    EXPECT_EQ(2u, cubic.document.ownedElements.size());

    // Degree 2, and a short knot list: the control polygon, noted.
    for (const auto& [degree, knots] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"2", {"0", "0", "0", "0.5", "1", "1", "1"}}, {"3", {"0", "0", "1", "1"}}}) {
        // The degree 2 spline has the right number of knots, 4 + 2 + 1 = 7, and still becomes a
        // polygon; the cubic has 4 knots where 8 are needed.
        const Converted polygon(Concat({Header(), SplineEdge(degree, knots)}));
        EXPECT_EQ(1u, polygon.notes.polygonSplines);
        ASSERT_EQ(4u, polygon.Loop(0).size()); // start, two straight, close
        // As with the samples, the last point is not added: the path stops at (3,2) and the
        // closing segment runs straight back to the start, without passing (4,0).
        EXPECT_EQ(3.0, polygon.Loop(0)[2].x);
    }
    // An edge without its 97 takes nothing; its points are read at hatch level.
    const Converted unended(Concat({Header(), SplineEdge("3", {"0", "0", "0", "0", "1", "1", "1", "1"}, false)}));
    const auto& items = unended.record.paths.at(0).items;
    ASSERT_EQ(4u, items.size());
    EXPECT_TRUE(std::holds_alternative<CDXFCoord>(items[0]));
}

} // namespace
