/*
 * Checks how DXF records become drawing elements, with records filled in by hand instead of read
 * from a file. Some tests call one converter function on an element they made; others go through
 * DXFDocumentConverter::Convert, which picks the converter by kind, makes the element and returns
 * null for a record it rejects. Colour numbers are resolved through the palette and the layer
 * table, and formatted texts are split by StripTextFormatting into plain text and fields of the
 * element. The elements belong to their document, so they may be used only while it lives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "DXF/Conversion/DXFColors.h"
#include "DXF/Conversion/DXFConverters.h"
#include "DXF/Conversion/DXFDocumentConverter.h"
#include "DXF/Conversion/DXFTextFormatting.h"
#include "DXF/DXFEntities.h"
#include "DXF/DXFTables.h"
#include "DXF/Records/CDXFDimension.h"
#include "DXF/Records/CDXFLWPolyline.h"
#include "DXF/Records/CDXFLine.h"
#include "DXF/Records/CDXFMText.h"
#include "DXF/Records/CDXFMultileader.h"
#include "DXF/Records/CDXFPolyline.h"
#include "DXF/Records/CDXFSpline.h"
#include "DXF/Records/CDXFText.h"
#include "Drawing/CACDimension.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACSpline.h"

namespace {

TDXFLayer Layer(const std::wstring& name, int32_t color)
{
    TDXFLayer layer;
    layer.name = name;
    layer.colorNumber = color;
    return layer;
}

// A true colour is tried first, then a colour number from the palette, then the layer. By block
// (0) ends the search without a colour, while an unset or out-of-range number goes on to the
// layer.
TEST(DXFColors, ResolveElementColor)
{
    TDXFTables tables;
    // Blue must stay first, because the first layer is used for a layer name that is not in the
    // table.
    tables.layers = {Layer(L"Blue", 5), Layer(L"Off", -3), Layer(L"ByLayer", 256)};
    struct Case {
        int32_t colorNumber;
        // -1 means that the record has no true colour. Zero cannot mean that, since it is black.
        int32_t trueColor;
        std::wstring layer;
        int32_t expected; // -1: left unset
    };
    const std::vector<Case> cases = {
        {0, -1, L"Blue", -1},            // by block: none
        {7, -1, L"Blue", 0x000000},      // black, not white
        {1, -1, L"Blue", 0xFF0000},
        {256, -1, L"Blue", 0x0000FF},    // by layer
        {-1, -1, L"Blue", 0x0000FF},     // unset: the layer's
        {300, -1, L"Blue", 0x0000FF},    // out of range: the layer's
        {256, -1, L"Off", -1},           // a switched-off layer has no colour
        {256, -1, L"ByLayer", -1},
        {256, -1, L"Missing", 0x0000FF}, // the first layer stands for a missing one
        {3, 0x123456, L"Blue", 0x123456}, // a true colour wins over the number
        {0, 0, L"Blue", 0x000000},       // true colour 0 is black
    };
    for (const Case& c : cases) {
        CACDocument document(L"d");
        auto& line = *new CACLine(document); // the document frees it
        CDXFLine record;
        record.colorNumber = c.colorNumber;
        record.trueColor = c.trueColor;
        record.layerName = c.layer;
        ResolveElementColor(record, line, tables);
        // Set and unset are checked apart from the value, and an unset colour reads as -1.
        EXPECT_EQ(c.expected != -1, line.IsColorSet()) << c.colorNumber << " " << c.trueColor;
        EXPECT_EQ(c.expected, line.GetColor()) << c.colorNumber << " " << c.trueColor;
    }
    // Without layer records only the record's own colour counts.
    CACDocument document(L"d");
    auto& line = *new CACLine(document); // the document frees it
    CDXFLine record;
    // 256 asks for the layer's colour, and with an empty table there is no first layer to fall
    // back on.
    record.colorNumber = 256;
    ResolveElementColor(record, line, TDXFTables());
    EXPECT_FALSE(line.IsColorSet());
}

TEST(DXFColors, PaletteListedValues)
{
    const std::vector<std::pair<int32_t, int32_t>> listed = {{1, 0xFF0000}, {2, 0xFFFF00}, {3, 0x00FF00},
        {4, 0x00FFFF}, {5, 0x0000FF}, {6, 0xFF00FF}, {7, 0x000000}, {8, 0x808080}, {9, 0xC0C0C0},
        {10, 0xFF0000}, {11, 0xFF7F7F}, {12, 0xA50000}, {13, 0xA55252}, {14, 0x7F0000}, {15, 0x7F3F3F},
        {16, 0x4C0000}, {17, 0x4C2626}, {18, 0x260000}, {19, 0x261313}, {20, 0xFF3F00}, {21, 0xFF9F7F},
        {22, 0xA52900}, {23, 0xA56752}, {30, 0xFF7F00}, {40, 0xFFBF00}, {50, 0xFFFF00}, {60, 0xBFFF00},
        {90, 0x00FF00}, {130, 0x00FFFF}, {170, 0x0000FF}, {210, 0xFF00FF}, {240, 0xFF003F},
        {250, 0x545454}, {251, 0x767676}, {252, 0xA0A0A0}, {253, 0xC0C0C0}, {254, 0xE0E0E0}, {255, 0xFFFFFF}};
    // value_or(-1) turns an absent entry into a number that is no colour, so it fails the
    // comparison and the loop goes on.
    for (const auto& [index, color] : listed)
        EXPECT_EQ(color, ColorIndexPalette(index).value_or(-1)) << index;
    // The palette covers 1 to 255. The numbers 0 (by block) and 256 (by layer) have meanings of
    // their own and must not give a palette colour.
    for (const int32_t outside : {-1, 0, 256, 1000})
        EXPECT_FALSE(ColorIndexPalette(outside).has_value()) << outside;
}

// Every hue entry: the group's brightness as its largest channel, and as its
// smallest channel 0 (full saturation) or half the brightness (half saturation).
TEST(DXFColors, PaletteHueRule)
{
    // The brightness of each pair of entries in a group of ten, from lightest to darkest.
    const int values[] = {255, 165, 127, 76, 38};
    for (int32_t index = 10; index <= 249; ++index) {
        const int32_t color = ColorIndexPalette(index).value();
        const int channels[] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
        const int high = *std::max_element(std::begin(channels), std::end(channels));
        const int low = *std::min_element(std::begin(channels), std::end(channels));
        // The place within the group of ten: half of it picks the brightness, and an odd place
        // means half saturation. Index 13 is place 3, so its largest channel is 165 and its
        // smallest 165 / 2 = 82, as in 0xA55252.
        const int step = (index - 10) % 10;
        EXPECT_EQ(values[step / 2], high) << index;
        EXPECT_EQ(step % 2 == 0 ? 0 : values[step / 2] / 2, low) << index;
        // Hues run in steps of 15 degrees: the same position in the next group differs.
        if (index + 10 <= 249) {
            EXPECT_NE(color, ColorIndexPalette(index + 10).value()) << index;
        }
    }
}

CDXFCoord Vertex(double x, double y, double bulge = 0.0)
{
    CDXFCoord vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.bulge = bulge;
    return vertex;
}

// The flag value 1 closes a polyline. A vertex's bulge shapes the side that starts at that vertex,
// so the last vertex's bulge matters only when the polyline is closed.
TEST(DXFPolylines, ClosedSquareAndBulges)
{
    CACDocument document(L"d");
    CDXFLWPolyline square;
    square.flags = 1;
    square.vertices = {Vertex(0, 0), Vertex(10, 0), Vertex(10, 10), Vertex(0, 10)};
    auto& path = *new CACPath(document); // the document frees it
    ConvertLWPolyline(square, path, kDxfPrecision, TDXFTables());
    ASSERT_EQ(1u, path.subpaths.size());
    const auto& segments = path.subpaths[0].segments;
    // A move, three lines and the close, which itself draws the fourth side back to the start. No
    // separate line to the first vertex may come before it.
    ASSERT_EQ(5u, segments.size());
    EXPECT_EQ(TACPathSegment::EMove, segments[0].kind);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(TACPathSegment::ELine, segments[i].kind);
    EXPECT_EQ(TACPathSegment::EClose, segments[4].kind);
    // The close carries the point it returns to.
    EXPECT_EQ(0.0, segments[4].x);
    // segmentCount counts the move and the close too, not just the drawn lines.
    EXPECT_EQ(5, path.segmentCount);
    EXPECT_EQ(0, path.arcCount);
    EXPECT_FALSE(path.subpaths[0].inside);

    // A bulge is the tangent of a quarter of the arc's angle, so 1 gives 4 atan(1) = pi, a half
    // circle. The sign is kept and gives the direction.
    for (const double bulge : {1.0, -1.0}) {
        CDXFLWPolyline arc;
        arc.vertices = {Vertex(0, 0, bulge), Vertex(10, 0)};
        auto& arcPath = *new CACPath(document); // the document frees it
        ConvertLWPolyline(arc, arcPath, kDxfPrecision, TDXFTables());
        const auto& arcSegments = arcPath.subpaths[0].segments;
        ASSERT_EQ(2u, arcSegments.size());
        EXPECT_EQ(TACPathSegment::EEllipticArc, arcSegments[1].kind);
        EXPECT_DOUBLE_EQ(bulge * std::numbers::pi, arcSegments[1].arcAngle);
        EXPECT_EQ(10.0, arcSegments[1].x);
        EXPECT_EQ(1, arcPath.arcCount);
        EXPECT_EQ(2, arcPath.segmentCount);
    }

    // A closed polyline whose last vertex bulges closes with an arc; a bulge at
    // the threshold is straight.
    CDXFPolyline closed;
    closed.flags = 1;
    // The bulge of 1e-9 on the first vertex counts as none and gives a line. The 0.5 on the last
    // vertex belongs to the closing side, an arc of 4 atan(0.5), about 1.85 radians.
    closed.vertices = {Vertex(0, 0, 1e-9), Vertex(10, 0, 0.5)};
    auto& closedPath = *new CACPath(document); // the document frees it
    ConvertPolyline(closed, closedPath, kDxfPrecision, TDXFTables());
    const auto& closedSegments = closedPath.subpaths[0].segments;
    ASSERT_EQ(3u, closedSegments.size());
    EXPECT_EQ(TACPathSegment::ELine, closedSegments[1].kind);
    EXPECT_EQ(TACPathSegment::EClose, closedSegments[2].kind);
    EXPECT_DOUBLE_EQ(4.0 * std::atan(0.5), closedSegments[2].arcAngle);
    // A close with an arc counts as an arc, although its kind stays EClose.
    EXPECT_EQ(1, closedPath.arcCount);

    // One closed vertex: a start and a straight close; none: an empty loop.
    CDXFLWPolyline single;
    single.flags = 1;
    // The bulge is ignored here: a side from a point back to itself has no chord to bend.
    single.vertices = {Vertex(1, 2, 1.0)};
    auto& singlePath = *new CACPath(document); // the document frees it
    ConvertLWPolyline(single, singlePath, kDxfPrecision, TDXFTables());
    EXPECT_EQ(2, singlePath.segmentCount);
    EXPECT_EQ(0.0, singlePath.subpaths[0].segments[1].arcAngle);
    auto& emptyPath = *new CACPath(document); // the document frees it
    ConvertLWPolyline(CDXFLWPolyline(), emptyPath, kDxfPrecision, TDXFTables());
    // A record without vertices still gives one subpath, so code that reads subpaths[0] finds it.
    ASSERT_EQ(1u, emptyPath.subpaths.size());
    EXPECT_TRUE(emptyPath.subpaths[0].segments.empty());
    EXPECT_EQ(0, emptyPath.segmentCount);
}

TEST(DXFPolylines, WidthsAndPathKinds)
{
    struct Case {
        int kind;
        double startWidth, endWidth, constantWidth, thickness;
        int expectedKind;
        double expectedWidth;
    };
    // For an LWPolyline, endMarks is 1 when the width grows from start to end, 2 when it shrinks
    // and 0 when it is equal; a Leader gives 1 whatever its widths. lineTypeSize is the constant
    // width times the thickness: 0.5 * 2.0 = 1.0 in the second case.
    const std::vector<Case> cases = {
        {DXFKind::LWPolyline, 0, 2, 0.5, 1.0, 1, 0.5},
        {DXFKind::LWPolyline, 2, 0, 0.5, 2.0, 2, 1.0},
        {DXFKind::LWPolyline, 1, 1, 0.0, 1.0, 0, 0.0},
        {DXFKind::Leader, 2, 0, 0.0, 1.0, 1, 0.0},
        {DXFKind::Leader, 0, 0, 3.0, 1.0, 1, 3.0},
    };
    DXFDocumentConverter converter;
    for (const Case& c : cases) {
        CACDocument document(L"d");
        CDXFLWPolyline record;
        record.startWidth = c.startWidth;
        record.endWidth = c.endWidth;
        record.constantWidth = c.constantWidth;
        record.thickness = c.thickness;
        record.layerName = L"L";
        record.lineTypeName = L"DASHED";
        record.lineTypeScale = 2.0;
        record.vertices = {Vertex(0, 0), Vertex(1, 0)};
        // The cast gives null both for a rejected record and for an element of another type, so
        // one check covers the two.
        auto* path = dynamic_cast<CACPath*>(converter.Convert(c.kind, record, TDXFTables(), document));
        ASSERT_NE(nullptr, path);
        EXPECT_EQ(c.expectedKind, path->endMarks) << c.startWidth << " " << c.endWidth;
        EXPECT_DOUBLE_EQ(c.expectedWidth, path->lineTypeSize);
        EXPECT_EQ(L"L", path->layerName);
        EXPECT_EQ(L"DASHED", path->lineTypeName);
        EXPECT_EQ(2.0, path->lineTypeScale);
    }
    CACDocument document(L"d");
    CDXFPolyline polyline;
    polyline.startWidth = 3;
    polyline.endWidth = 1;
    // A Polyline follows the same rule for its end marks (3 to 1 shrinks, so 2), but its
    // lineTypeSize is -1, as no constant width goes into it.
    auto* path = dynamic_cast<CACPath*>(converter.Convert(DXFKind::Polyline, polyline, TDXFTables(), document));
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(2, path->endMarks);
    EXPECT_EQ(-1.0, path->lineTypeSize);
}

TEST(DXFConverters, LineCircleArcAndSpline)
{
    DXFDocumentConverter converter;
    CACDocument document(L"d");
    CDXFLine record;
    record.x = 1, record.y = 2, record.z = 3, record.endX = 4, record.endY = 5, record.endZ = 6;
    record.thickness = 0.25;
    record.colorNumber = 5;
    auto* line = dynamic_cast<CACLine*>(converter.Convert(DXFKind::Line, record, TDXFTables(), document));
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(3.0, line->start.z);
    EXPECT_EQ(6.0, line->end.z);
    // For a line the thickness alone becomes lineTypeSize.
    EXPECT_EQ(0.25, line->lineTypeSize);
    // A palette number needs no layer table, so the empty TDXFTables is enough.
    EXPECT_EQ(0x0000FF, line->GetColor());

    CDXFSpline spline;
    // A single control point is no curve: points stays empty, yet the knots are still copied.
    spline.controlPoints = {{1, 2, 3}};
    spline.knots = {0, 0, 1};
    spline.layerName = L"L";
    auto& one = *new CACSpline(document); // the document frees it
    ConvertSpline(spline, one, kDxfPrecision, TDXFTables());
    EXPECT_TRUE(one.points.empty());
    EXPECT_EQ(spline.knots, one.knots);
    EXPECT_TRUE(one.layerName.empty()); // no draw fields
    // From two control points on, points is filled, z included.
    spline.controlPoints.push_back({4, 5, 6});
    auto& two = *new CACSpline(document); // the document frees it
    ConvertSpline(spline, two, kDxfPrecision, TDXFTables());
    ASSERT_EQ(2u, two.points.size());
    EXPECT_EQ(6.0, two.points[1].z);
}

// One bad number rejects the whole record: Convert returns null and counts it. A rejected record
// does not disturb the converter, which goes on with the next.
TEST(DXFConverters, NonFiniteNumbersMakeNoElement)
{
    DXFDocumentConverter converter;
    CACDocument document(L"d");
    CDXFLine line;
    line.endX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(nullptr, converter.Convert(DXFKind::Line, line, TDXFTables(), document));
    CDXFLWPolyline polyline;
    // An infinite bulge still makes a finite arc (4 atan gives 2 pi); an infinite point does not.
    polyline.vertices = {Vertex(0, 0, std::numeric_limits<double>::infinity()), Vertex(1, 0)};
    EXPECT_NE(nullptr, converter.Convert(DXFKind::LWPolyline, polyline, TDXFTables(), document));
    // The record is the one accepted just before; only the infinite coordinate makes the
    // difference.
    polyline.vertices[1].x = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(nullptr, converter.Convert(DXFKind::LWPolyline, polyline, TDXFTables(), document));
    CDXFText text;
    text.text = L"t";
    text.height = std::numeric_limits<double>::infinity();
    EXPECT_EQ(nullptr, converter.Convert(DXFKind::Text, text, TDXFTables(), document));
    // The line, the polyline with the infinite point and the text. The polyline with the infinite
    // bulge was accepted and is not counted.
    EXPECT_EQ(3u, converter.TakeCounts().rejected);
    // TakeCounts also resets the counts, so a second call starts from zero.
    EXPECT_EQ(0u, converter.TakeCounts().rejected);
    line.endX = 1.0;
    EXPECT_NE(nullptr, converter.Convert(DXFKind::Line, line, TDXFTables(), document));
}

TEST(DXFTexts, AlignmentTable)
{
    // Rows: h absent, 0, 1, 2, 3, 4, 5, 6; columns: v 0, 1, 2, 3, 7.
    const std::vector<int> horizontals = {-1, 0, 1, 2, 3, 4, 5, 6};
    const std::vector<int> verticals = {0, 1, 2, 3, 7};
    // Codes 1 to 3 are the top row, 4 to 6 the middle and 7 to 9 the bottom, each from left to
    // right. Horizontal 1 with vertical 3 is therefore 2, top centre. Horizontals 3 and 4 give 4,
    // and 5 gives 1, whatever the vertical; -1 and 6 act like 0.
    const std::vector<std::vector<int>> expected = {
        {7, 7, 4, 1, 7}, {7, 7, 4, 1, 7}, {8, 8, 5, 2, 7}, {9, 9, 6, 3, 7},
        {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {1, 1, 1, 1, 1}, {7, 7, 4, 1, 7}};
    for (size_t row = 0; row < horizontals.size(); ++row)
        for (size_t column = 0; column < verticals.size(); ++column)
            EXPECT_EQ(expected[row][column], TextAlignmentCode(horizontals[row], verticals[column]))
                << horizontals[row] << " " << verticals[column];
    // A vertical value outside 0 to 3 also drops the horizontal one: the answer is 7, not the 8
    // that horizontal 1 would give with vertical 0.
    EXPECT_EQ(7, TextAlignmentCode(1, -1));
}

// Converts one record twice: first with formatting codes and no justification set, then with plain
// text, an alignment point and a justification.
TEST(DXFTexts, TextFields)
{
    CACDocument document(L"d");
    CDXFText record;
    record.text = L"{\\fArial|b1;Hello}";
    record.styleName = L"Standard\u010d";
    record.height = 2.5;
    record.x = 10, record.y = 20;
    record.layerName = L"T";
    record.colorNumber = 1;
    auto& text = *new CACText(document); // the document frees it
    ConvertText(record, text, kDxfPrecision, TDXFTables());
    EXPECT_EQ(L"Hello", text.text);
    EXPECT_EQ("Arial", text.fontFamily); // the code overrides the style name
    EXPECT_EQ(1, text.bold);
    EXPECT_EQ(0, text.plainText);
    ASSERT_NE(nullptr, text.drawAttributes);
    EXPECT_EQ(2.5, text.drawAttributes->fontSize);
    // The draw attributes do not carry the text's colour: they hold 0 here, while the resolved red
    // is on the element itself.
    EXPECT_EQ(0, text.drawAttributes->color);
    EXPECT_EQ(-1, text.drawAttributes->pen);
    EXPECT_EQ(0xFF0000, text.GetColor());
    EXPECT_EQ(10.0, text.x);
    EXPECT_EQ(0.0, text.alignPoint.x);
    // The record's y less the text height: 20 - 2.5. The x of 10 does not enter the alignment
    // point, which stays at 0.
    EXPECT_EQ(17.5, text.alignPoint.y);
    EXPECT_EQ(4, text.anchor);
    EXPECT_FALSE(text.multiLine);
    EXPECT_EQ(L"T", text.layerName);

    // The same record goes on, so whatever is not set again, such as colour number 1, applies to
    // the second text too.
    record.text = L"Plain";
    record.alignmentX = 3, record.alignmentY = 4, record.alignmentZ = 5;
    record.horizontalJustification = 1;
    record.verticalJustification = 0;
    auto& second = *new CACText(document); // the document frees it
    ConvertText(record, second, kDxfPrecision, TDXFTables());
    // With no font code in the text, the style name becomes the font family, converted from wide
    // characters to UTF-8: U+010D turns into the bytes C4 8D.
    EXPECT_EQ("Standard\xc4\x8d", second.fontFamily);
    EXPECT_EQ(1, second.plainText);
    // Now the alignment point's own y is used and the height is not taken off.
    EXPECT_EQ(4.0, second.alignPoint.y);
    EXPECT_EQ(5.0, second.alignPoint.z);
    // Horizontal 1 with vertical 0 is bottom centre, as in the alignment table.
    EXPECT_EQ(8, second.anchor);
    EXPECT_EQ(0xFF0000, second.GetColor());
}

TEST(DXFTexts, MTextAndMultiLeader)
{
    CACDocument document(L"d");
    CDXFMText record;
    record.text = L"Line1\\PLine2";
    record.styleName = L"S";
    record.nominalHeight = 3.0;
    record.x = 10, record.y = 20;
    record.attachmentPoint = 5;
    record.referenceWidth = 30;
    record.boxHeight = 4;
    record.direction.x = 1, record.direction.y = 0.5;
    auto& text = *new CACText(document); // the document frees it
    ConvertMText(record, text, kDxfPrecision, TDXFTables());
    EXPECT_EQ(L"Line1\nLine2", text.text);
    // The attachment point is used as the anchor unchanged, without going through the
    // justification table.
    EXPECT_EQ(5, text.anchor);
    // The insertion point moved by the size of the box: x is 10 + 30 and y is 20 - 4.
    EXPECT_EQ(40.0, text.alignPoint.x);
    EXPECT_EQ(16.0, text.alignPoint.y);
    EXPECT_TRUE(text.multiLine);
    EXPECT_EQ(0.5, text.direction.y);
    EXPECT_EQ(3.0, text.drawAttributes->fontSize);
    EXPECT_EQ("S", text.fontFamily);

    CDXFMultileader leader;
    // The number after \c is taken as the colour value itself, not as a palette index, so 255
    // comes out as 0x0000FF.
    leader.text = L"\\c255;Note";
    leader.fontName = L"Arial";
    leader.textHeight = 1.5;
    leader.x = 5, leader.y = 6;
    CDXFCoord point;
    point.x = 1, point.y = 2, point.z = 3;
    leader.points = {point, point};
    auto& element = *new CACMultiLeader(document); // the document frees it
    ConvertMultiLeader(leader, element, kDxfPrecision, TDXFTables());
    EXPECT_EQ(L"Note", element.text);
    EXPECT_EQ(255, element.GetColor());
    EXPECT_EQ("Arial", element.fontFamily);
    EXPECT_EQ(1.5, element.drawAttributes->fontSize);
    ASSERT_EQ(2u, element.leaderPoints.size());
    // Both leader points are equal and both are kept; z comes along.
    EXPECT_EQ(3.0, element.leaderPoints[1].z);
    EXPECT_EQ(1, element.anchor);
    EXPECT_EQ(5.0, element.alignPoint.x);
    EXPECT_EQ(5.0, element.alignPoint.y); // y + the unset box height -1
    EXPECT_FALSE(element.multiLine);
}

// A vertex without a bulge, named apart so that the dimension records read as plain points.
CDXFCoord Point(double x, double y)
{
    return Vertex(x, y);
}

// The dimension line starts at the definition point. Its end is found from the first two measured
// points and the rotation, while kind depends on the dimension type and, for type 0, on the
// rotation.
TEST(DXFDimensions, LinesAndKinds)
{
    struct Case {
        int32_t type;
        double rotation;
        double endX, endY;
        int32_t kind;
    };
    // The full delta from the second measured point to the first is (-10, -5), which leads from
    // (10, 8) to (0, 3). At 0 or 180 degrees only its x counts, giving (0, 8); at 90 or 270 only
    // its y, giving (10, 3). Another angle, or type 1, takes both. Types 2 and 4 change the kind
    // but still follow the rotation.
    const std::vector<Case> cases = {
        {0, 0.0, 0, 8, CACDimension::EHorizontal},
        {0, 180.0, 0, 8, CACDimension::EHorizontal},
        {0, 90.0, 10, 3, CACDimension::EVertical},
        {0, 270.0, 10, 3, CACDimension::EVertical},
        {0, 30.0, 0, 3, CACDimension::EOther},
        {1, 0.0, 0, 3, CACDimension::EOther}, // aligned: the full delta
        {2, 0.0, 0, 8, CACDimension::EAngular},
        {4, 90.0, 10, 3, CACDimension::ERadial},
    };
    TDXFTables tables;
    // Filled in here but put into the tables only after the loop, so the cases run without any
    // style and expect an offset of 0.
    TDXFDimStyle style;
    style.name = L"Standard";
    style.extensionLineOffset = 0.625;
    style.dimensionLineExtension = 1.25;
    style.textHeight = 2.5;
    for (const Case& c : cases) {
        CACDocument document(L"d");
        CDXFDimension record;
        record.dimensionType = c.type;
        record.rotation = c.rotation;
        record.measuredPoints = {Point(0, 0), Point(10, 5)};
        record.definitionPoint = Point(10, 8);
        record.textPoint = Point(4, 9);
        record.text = L"\\fArial;12";
        record.colorNumber = 3;
        record.layerName = L"Dim";
        CACDimension* dimension = ConvertDimension(record, tables, document);
        ASSERT_NE(nullptr, dimension);
        EXPECT_EQ(10.0, dimension->start.x);
        EXPECT_EQ(8.0, dimension->start.y);
        EXPECT_EQ(c.endX, dimension->end.x) << c.type << " " << c.rotation;
        EXPECT_EQ(c.endY, dimension->end.y) << c.type << " " << c.rotation;
        EXPECT_EQ(c.kind, dimension->kind) << c.type << " " << c.rotation;
        EXPECT_EQ(L"12", dimension->text);
        EXPECT_EQ(4.0, dimension->textX);
        EXPECT_EQ(9.0, dimension->textY);
        EXPECT_EQ(0x00FF00, dimension->GetColor());
        EXPECT_EQ(2u, dimension->definitionPoints.size());
        EXPECT_EQ(0.0, dimension->extensionLineOffset); // no dimension styles
        // The layer name is not copied to a dimension, although the layer is set in the record.
        EXPECT_TRUE(dimension->layerName.empty());
    }
    tables.dimStyles = {style};
    CACDocument document(L"d");
    CDXFDimension record;
    record.measuredPoints = {Point(0, 0), Point(1, 1), Point(2, 2)};
    record.styleName = L"Other"; // the first style stands for it
    CACDimension* dimension = ConvertDimension(record, tables, document);
    ASSERT_NE(nullptr, dimension);
    EXPECT_EQ(0.625, dimension->extensionLineOffset);
    EXPECT_EQ(1.25, dimension->dimensionLineExtension);
    EXPECT_EQ(2.5, dimension->textHeight);
    // All measured points are kept, though two are enough to find the line.
    EXPECT_EQ(3u, dimension->definitionPoints.size());
    // With one measured point there is no delta to take, so the result is null and not a dimension
    // without length.
    record.measuredPoints.resize(1);
    EXPECT_EQ(nullptr, ConvertDimension(record, tables, document));
}

// One raw text and what must come out: the plain text and the fields set from its codes. plainText
// is 1 when no code was found; braces alone do not count as one.
struct StripCase {
    std::wstring raw;
    std::wstring plain;
    int32_t plainText;
    std::string font;
    uint8_t bold, italic, underline;
    int32_t color; // -1: unchanged
};

TEST(DXFTextFormatting, StripTable)
{
    // A code runs from its backslash to the next semicolon, so \H2.5; leaves nothing, while \P
    // puts in a line break and \L sets underline without needing one. Letter case matters: \C1;
    // and the font option B1 have no effect. An opening brace is dropped, but a closing brace is
    // dropped only after a code: "a{b}c" gives "ab}c".
    const std::vector<StripCase> cases = {
        {L"Plain text", L"Plain text", 1, "", 0, 0, 0, -1},
        {L"Line1\\PLine2", L"Line1\nLine2", 0, "", 0, 0, 0, -1},
        {L"{\\fArial|b1;Text}", L"Text", 0, "Arial", 1, 0, 0, -1},
        {L"{\\fTimes|i1;Word}", L"Word", 0, "Times", 0, 1, 0, -1},
        {L"{\\fTimes|b0;Word}", L"Word", 0, "Times", 0, 0, 0, -1},
        {L"{\\fTimes|B1|b1 ;W}", L"W", 0, "Times", 0, 0, 0, -1},
        {L"\\c1;Red", L"Red", 0, "", 0, 0, 0, 0x000001},
        {L"\\C1;Red", L"Red", 0, "", 0, 0, 0, -1},
        {L"\\cx;Red", L"Red", 0, "", 0, 0, 0, 0},
        {L"\\H2.5;Big\\A1;Al\\W0.8;W", L"BigAlW", 0, "", 0, 0, 0, -1},
        {L"\\Pa;b", L"\nb", 0, "", 0, 0, 0, -1},
        {L"\\LUnder", L"Under", 0, "", 0, 0, 1, -1},
        {L"x\\~y;z", L"xz", 0, "", 0, 0, 0, -1},
        {L"a\\\\b", L"ab", 0, "", 0, 0, 0, -1},
        {L"A}B", L"A}B", 1, "", 0, 0, 0, -1},
        {L"a{b}c", L"ab}c", 1, "", 0, 0, 0, -1},
        {L"a;b", L"a;b", 1, "", 0, 0, 0, -1},
        {L"end\\", L"end", 0, "", 0, 0, 0, -1},
        {L"^Ix", L"x", 0, "", 0, 0, 0, -1},
        {L"\\", L"", 0, "", 0, 0, 0, -1},
        {L"{", L"", 1, "", 0, 0, 0, -1},
        {L"", L"", 1, "", 0, 0, 0, -1},
        // The colour code stays open up to its group's end: a later code reads its
        // number again from the colour letter.
        {L"{\\c5;A\\H2;B}C", L"ABC", 0, "", 0, 0, 0, 5},
        {L"\\c12;A\\H2;B", L"AB", 0, "", 0, 0, 0, 12},
        // A backslash before a brace makes the brace a code letter, then a group start.
        {L"x\\{\\fF;y}z", L"xyz", 0, "F", 0, 0, 0, -1},
    };
    for (const StripCase& c : cases) {
        CACDocument document(L"d");
        auto& text = *new CACText(document); // the document frees it
        // Set to -1 first, so that a colour left alone can be told from one set to 0, which is
        // what \cx; gives.
        text.SetColor(-1);
        // Starts with a character of its own to show that the plain text is appended and does not
        // replace what the string holds.
        std::wstring plain = L">";
        StripTextFormatting(c.raw, plain, &text);
        EXPECT_EQ(L">" + c.plain, plain) << c.raw;
        EXPECT_EQ(c.plainText, text.plainText) << c.raw;
        EXPECT_EQ(c.font, text.fontFamily) << c.raw;
        EXPECT_EQ(c.bold, text.bold) << c.raw;
        EXPECT_EQ(c.italic, text.italic) << c.raw;
        EXPECT_EQ(c.underline, text.underline) << c.raw;
        EXPECT_EQ(c.color, text.GetColor()) << c.raw;
        // Without a target the same text comes out.
        std::wstring alone;
        // A null target is allowed: the codes are still removed, and their values go nowhere.
        StripTextFormatting(c.raw, alone, nullptr);
        EXPECT_EQ(c.plain, alone) << c.raw;
    }
}

} // namespace
