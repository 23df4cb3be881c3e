/*
 * Checks how CDocumentXMLParser turns an SVG-like XML dialect into CACDocument objects, with the
 * lenient and the rejecting cases side by side. The colour, style and ParseNode tests call the
 * parser directly, while the fixture tests write a drawing to a temporary folder, parse it from
 * disk and inspect the result. The fixture keeps one parser and replaces it on every read, so a
 * reference taken from one read must not be used after the next. Most expectations sit in tables,
 * and the input is streamed into the failure message to identify the row. Picture and
 * companion-file tests put further files beside the drawing, because those lookups start from the
 * drawing's own path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "Addon/MKXProgressListener.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACCircle.h"
#include "Drawing/CACGroup.h"
#include "Drawing/CACGroupEnd.h"
#include "Drawing/CACImage.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACPolyline.h"
#include "Drawing/CACText.h"
#include "Drawing/CACUse.h"
#include "Drawing/CDocumentXMLParser.h"
#include "support/TempDir.h"

namespace {

using korvex::test::TempDir;
using korvex::test::WidePath;
using korvex::test::WriteFile;

// Writes drawings into a fresh folder and reads them back.
class DialectReader : public ::testing::Test {
protected:
    // Reads the content as the children of one svg element.
    CACDocument& Read(const std::string& content, const std::string& rootAttributes = "")
    {
        // The attributes are glued straight onto the tag name, so a non-empty rootAttributes has
        // to begin with a space. Without attributes the content starts at column 6, which the
        // position test relies on.
        return ReadFile("<svg" + rootAttributes + ">" + content + "</svg>");
    }

    // The name matters when companion files are involved, as their names are derived from it. The
    // checks here are EXPECT because gtest's ASSERT macros need a function returning void.
    CACDocument& ReadFile(const std::string& xml, const std::string& name = "drawing.svg")
    {
        WriteFile(m_folder / name, xml);
        // A new parser for every read means that front() below can only be a document of the file
        // just written.
        m_parser = std::make_unique<CDocumentXMLParser>();
        EXPECT_NE(nullptr, m_parser->Parse(WidePath(m_folder / name), nullptr));
        EXPECT_FALSE(m_parser->GetDocuments().empty());
        return *m_parser->GetDocuments().front();
    }

    // For content that yields exactly one element of type T. The result is a reference into the
    // current document, so callers finish with it before reading again. With no elements, at(0)
    // throws and the test fails instead of reading past the end.
    template <typename T>
    T& Only(const std::string& content)
    {
        CACDocument& document = Read(content);
        EXPECT_EQ(1u, document.elements.size());
        auto* element = dynamic_cast<T*>(document.elements.at(0));
        EXPECT_NE(nullptr, element);
        return *element;
    }

    // Declared before m_parser, so it is destroyed after it and the folder outlives the parser.
    TempDir m_folder{"korvex-dialect"};
    std::unique_ptr<CDocumentXMLParser> m_parser;
};

// Chains the two conversion steps, text to RGB and RGB to one integer. The integer has red in the
// high byte: "Red" gives 0xFF0000.
int32_t ColorOf(const std::string& text)
{
    return CDocumentXMLParser::ColorValue(CDocumentXMLParser::RGBFromColorName(text));
}

// Reduces a subpath to its kind numbers, so that a whole sequence can be compared with one
// EXPECT_EQ.
std::vector<int32_t> KindsOf(const TACSubPath& subpath)
{
    std::vector<int32_t> kinds;
    for (const TACPathSegment& segment : subpath.segments)
        kinds.push_back(segment.kind);
    return kinds;
}

// Names and hex digits are matched without regard to case, but nothing is trimmed: " red" is not a
// name. Rejected text gives 0, the same value as real black, so a caller can't tell the two apart
// from the result.
TEST(DialectColors, NamesAndSixDigitFormsOnlyEverythingElseBlack)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"#102030", 0x102030}, {"#A0b0C0", 0xA0B0C0}, {"Red", 0xFF0000}, {"lime", 0x00FF00}, {"GREY", 0x808080},
        {"orange", 0xFFA500}, {"chocolate", 0xD2691E}, {"orchid", 0xDA70D6}, {"white", 0xFFFFFF},
        {"", 0}, {"#fff", 0}, {"rgb(255,0,0)", 0}, {" red", 0}, {"#12345g", 0}, {"rebeccapurple", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expected, ColorOf(text)) << text;
}

TEST(DialectColors, EveryComponentSurvivesTheRoundTrip)
{
    // The multiplication repeats the byte in all three channels, for example 0x7F becomes
    // 0x7F7F7F. Equal channels can't reveal a swapped order; "#102030" in the table above covers
    // that.
    for (int value = 0; value < 256; ++value) {
        // One '#', six hex digits and the terminator fill the eight characters exactly.
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", value, value, value);
        EXPECT_EQ(value * 0x010101, ColorOf(text));
    }
}

// The first item containing the name wins, so asking for "stroke" in "stroke-width:2;stroke:red"
// yields "2". Values come back with their spaces, and an item without a colon yields an empty
// string.
TEST(DialectStyle, ItemsAreFoundAsSubstrings)
{
    EXPECT_EQ("red", CDocumentXMLParser::GetStyleParam("fill:red;stroke:blue", "fill"));
    EXPECT_EQ(" blue ", CDocumentXMLParser::GetStyleParam("fill:red; stroke: blue ", "stroke"));
    EXPECT_EQ("2", CDocumentXMLParser::GetStyleParam("stroke-width:2;stroke:red", "stroke"));
    EXPECT_EQ("", CDocumentXMLParser::GetStyleParam("fill:red", "stroke"));
    EXPECT_EQ("", CDocumentXMLParser::GetStyleParam("stroke", "stroke"));
}

// The origin is stored negated, so "10 20" becomes -10 and -20, and an absent second number counts
// as 0. In "x5,a7 9" the letters are skipped and the third number is ignored. Empty units fall
// back to a scale of 1.
TEST_F(DialectReader, RootOriginAndUnits)
{
    CACDocument& document = Read("", " origin=\"10 20\" units=\"0.5\"");
    EXPECT_EQ(-10.0, document.originX);
    EXPECT_EQ(-20.0, document.originY);
    EXPECT_EQ(0.5, document.unitsScale);
    CACDocument& single = Read("", " origin=\"10\"");
    EXPECT_EQ(-10.0, single.originX);
    EXPECT_EQ(0.0, single.originY);
    CACDocument& noisy = Read("", " origin=\"x5,a7 9\" units=\"\"");
    EXPECT_EQ(-5.0, noisy.originX);
    EXPECT_EQ(-7.0, noisy.originY);
    EXPECT_EQ(1.0, noisy.unitsScale);
}

// Documents are listed with the outer svg before the nested one. The second holds the circle and
// the nested line, and the third holds that same line again, hence the counts 1, 2 and 1.
TEST_F(DialectReader, EachSvgIsADocumentAndANestedOneIsReadTwice)
{
    ReadFile("<root><svg><line/></svg><svg><circle/><svg><line/></svg></svg></root>");
    const std::vector<CACDocument*>& documents = m_parser->GetDocuments();
    ASSERT_EQ(3u, documents.size());
    EXPECT_EQ(1u, documents[0]->elements.size());
    EXPECT_EQ(2u, documents[1]->elements.size());
    EXPECT_EQ(1u, documents[2]->elements.size());
    // Drawings from one file point at the same loaded XML tree.
    EXPECT_EQ(m_parser->GetDocuments()[0]->xmlDocument, documents[2]->xmlDocument);
}

// Uses a parser of its own because ReadFile expects success. Both an absent file and a mismatched
// closing tag must give a null result and leave the document list empty.
TEST_F(DialectReader, AFileThatCannotBeLoadedGivesNothing)
{
    CDocumentXMLParser parser;
    EXPECT_EQ(nullptr, parser.Parse(WidePath(m_folder / "missing.svg"), nullptr));
    EXPECT_TRUE(parser.GetDocuments().empty());
    WriteFile(m_folder / "bad.svg", "<svg><line></svg>");
    EXPECT_EQ(nullptr, parser.Parse(WidePath(m_folder / "bad.svg"), nullptr));
    EXPECT_TRUE(parser.GetDocuments().empty());
}

// Fill and stroke both write the one colour, so the later attribute wins: stroke red followed by
// fill #0000ff ends as 0x0000FF. The value "none" leaves the colour as it was and the fill empty.
// A line width of -1 means that none was given, whereas unreadable text gives 0. The third row is
// black because the substring search finds "2" for "stroke", which is no colour.
TEST_F(DialectReader, CommonAttributesInOrder)
{
    struct Case {
        std::string attributes;
        int32_t color;
        std::string fill;
        double lineWidth;
    };
    const std::vector<Case> cases = {
        {"fill=\"none\" stroke=\"red\"", 0xFF0000, "", -1.0},
        {"stroke=\"red\" fill=\"#0000ff\"", 0x0000FF, "#0000ff", -1.0},
        {"style=\"stroke-width:2;stroke:red\"", 0x000000, "", 2.0},
        {"style=\"fill:red;stroke:none\"", 0xFF0000, "red", -1.0},
        {"fill=\"Red\"", 0xFF0000, "Red", -1.0},
        {"stroke-width=\"abc\"", 0, "", 0.0},
    };
    for (const Case& c : cases) {
        CACLine& line = Only<CACLine>("<line " + c.attributes + "/>");
        ASSERT_TRUE(line.drawAttributes) << c.attributes;
        EXPECT_EQ(c.color, line.drawAttributes->color) << c.attributes;
        EXPECT_EQ(c.fill, line.fill) << c.attributes;
        EXPECT_EQ(c.lineWidth, line.drawAttributes->lineWidth) << c.attributes;
    }
}

// The pen is narrowed to 16 bits, so 70000 is stored as 70000 - 65536 = 4464. The name "Fill" is
// not taken as fill: the colour stays 0 and the attribute is kept under its written name. In
// contrast, d is not kept on a text. Row and column count from 1.
TEST_F(DialectReader, PensLineTypesFontsAndKeptAttributes)
{
    CACText& text = Only<CACText>("<text ACpen=\"70000\" ACline=\"x\" font-size=\"2.5\" "
                                  "font-family=\"Arial\" id=\"t1\" Fill=\"red\" d=\"M0 0\">a</text>");
    ASSERT_TRUE(text.drawAttributes);
    EXPECT_EQ(static_cast<int16_t>(70000), text.drawAttributes->pen);
    EXPECT_EQ(0, text.drawAttributes->lineType);
    EXPECT_EQ(2.5, text.drawAttributes->fontSize);
    EXPECT_EQ("Arial", text.drawAttributes->fontFamily);
    EXPECT_EQ(0, text.drawAttributes->color);
    EXPECT_EQ("t1", text.GetAttribute("id"));
    EXPECT_EQ("red", text.GetAttribute("Fill"));
    EXPECT_EQ("", text.GetAttribute("d"));
    EXPECT_EQ(1, text.GetParsedPositionRow());
    EXPECT_EQ(6, text.GetParsedPositionColumn());

    // A coordinate alone creates no drawing attributes, so code using drawAttributes has to test
    // it first.
    CACLine& plain = Only<CACLine>("<line x1=\"1\"/>");
    EXPECT_FALSE(plain.drawAttributes);
    EXPECT_EQ(&plain, m_parser->GetDocuments().front()->elements.front());
}

// The rightmost entry acts on the point first: with "translate(10) scale(2)", (1,1) becomes (2,2)
// and then (12,2). A rotation may name a centre: (20,0) is (10,0) from the centre (10,0), turns to
// (0,10) and lands on (10,10). Arguments separated by a comma, matrix and skewX leave the point
// unchanged, and an empty translate() also cancels the translate(5) after it.
TEST_F(DialectReader, TransformLists)
{
    struct Case {
        std::string transform;
        double x, y;
        double expectedX, expectedY;
    };
    const std::vector<Case> cases = {
        {"translate(10) scale(2)", 1, 1, 12, 2},
        {"rotate(90 10 0)", 20, 0, 10, 10},
        {"rotate(90)", 1, 0, 0, 1},
        {"scale(2 3)", 1, 1, 2, 3},
        {"translate(10,20)", 1, 1, 1, 1},
        {"matrix(2 0 0 2 5 5) translate(1 1)", 0, 0, 1, 1},
        {"skewX(30)", 1, 1, 1, 1},
        {"translate() translate(5)", 0, 0, 0, 0},
        {" translate ( 1 2 ) ", 0, 0, 1, 2},
    };
    for (const Case& c : cases) {
        CACLine& line = Only<CACLine>("<line transform=\"" + c.transform + "\"/>");
        const TACTransformation* transformation = line.GetTranformation();
        double x = c.x;
        double y = c.y;
        // A null transformation stands for the identity, as the check after the loop shows for
        // text with no known entry.
        if (transformation != nullptr)
            transformation->Apply(x, y);
        EXPECT_NEAR(c.expectedX, x, 1e-9) << c.transform;
        EXPECT_NEAR(c.expectedY, y, 1e-9) << c.transform;
    }
    EXPECT_EQ(nullptr, Only<CACLine>("<line transform=\"nothing\"/>").GetTranformation());
}

// The position and the transformation stay separate: x is 3 and tx is 5, not a combined 8. The
// leading '#' is removed from the reference so that it can match a symbol id.
TEST_F(DialectReader, AUseKeepsItsTransformationAsItsOwn)
{
    CACUse& use = Only<CACUse>("<use x=\"3\" y=\"4\" xlink:href=\"#b1\" transform=\"translate(5 6)\"/>");
    EXPECT_EQ("b1", use.href);
    EXPECT_EQ(3.0, use.x);
    EXPECT_EQ(4.0, use.y);
    ASSERT_NE(nullptr, use.GetTranformation());
    EXPECT_EQ(5.0, use.GetTranformation()->tx);
    EXPECT_EQ(6.0, use.GetTranformation()->ty);
}

// A comma joins numbers into one point and the last number of such a chain becomes y, so "1,2,3,4"
// is the single point (1,4). A lone trailing number also becomes y and takes x from the point
// before: "1,2 3,4 3" ends with (3,3), and "7" alone gives (0,7) because x starts at 0.
TEST_F(DialectReader, PolylinePoints)
{
    struct Case {
        std::string points;
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<Case> cases = {
        {"1,2 3,4 5,6", {{1, 2}, {3, 4}, {5, 6}}},
        {"1 2 3 4", {{1, 2}, {3, 4}}},
        {"1,2 3,4 3", {{1, 2}, {3, 4}, {3, 3}}},
        {"1,2,3,4", {{1, 4}}},
        {"1 , 2\n3\t,4", {{1, 2}, {3, 4}}},
        {"7", {{0, 7}}},
        {"", {}},
        {"a,b", {{0, 0}}},
    };
    for (const Case& c : cases) {
        CACPolyline& polyline = Only<CACPolyline>("<polyline points=\"" + c.points + "\"/>");
        ASSERT_EQ(c.expected.size(), polyline.points.size()) << c.points;
        for (size_t index = 0; index < c.expected.size(); ++index) {
            EXPECT_EQ(c.expected[index].first, polyline.points[index].x) << c.points;
            EXPECT_EQ(c.expected[index].second, polyline.points[index].y) << c.points;
            EXPECT_EQ(0.0, polyline.points[index].z) << c.points;
        }
    }
}

// Exponents and leading spaces are accepted, so "3e1" is 30 and " 4" is 4. Text that isn't a
// number as a whole gives 0: "2,5" becomes neither 2 nor 2.5.
TEST_F(DialectReader, LinesAndCirclesWithCaseInsensitiveNames)
{
    CACLine& line = Only<CACLine>("<line X1=\"1\" y1=\"2\" x2=\"3e1\" Y2=\" 4\"/>");
    EXPECT_EQ(1.0, line.start.x);
    EXPECT_EQ(2.0, line.start.y);
    EXPECT_EQ(30.0, line.end.x);
    EXPECT_EQ(4.0, line.end.y);
    CACCircle& circle = Only<CACCircle>("<circle cx=\"1\" cy=\"2,5\" R=\"3\"/>");
    EXPECT_EQ(1.0, circle.centerX);
    EXPECT_EQ(0.0, circle.centerY);
    EXPECT_EQ(3.0, circle.radius);
}

// One row of path data with its expected result. The kinds are grouped by subpath, while the end
// points run on across subpaths in one list.
struct PathCase {
    std::string d;
    // In these tables 2 starts a subpath, 3 is a line, 4 comes from C and S, 5 from Q and T, and 1
    // marks the segment that closes the subpath.
    std::vector<std::vector<int32_t>> kinds;
    std::vector<std::pair<double, double>> ends; // of every segment, in order
};

// Further pairs after a move are lines, and "m1 1 2 2" therefore ends at (3,3). A subpath is
// closed by Z or simply by landing on its start, and both give kind 1 with the start as end point.
// Data beginning with L gets a start at (0,0). A relative move counts from the last end point:
// after L2 2, "m1 0" starts the next subpath at (3,2).
TEST_F(DialectReader, PathCommandsAbsoluteAndRelative)
{
    const std::vector<PathCase> cases = {
        {"M0 0 L10 0 L10 10 Z", {{2, 3, 3, 1}}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"M0,0 10,0 10,10 0,0", {{2, 3, 3, 1}}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"M0 0 h10 v10", {{2, 3, 3}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"M5 5 z", {{2, 1}}, {{5, 5}, {5, 5}}},
        {"m1 1 2 2", {{2, 3}}, {{1, 1}, {3, 3}}},
        {"M1 1 H4 V5", {{2, 3, 3}}, {{1, 1}, {4, 1}, {4, 5}}},
        {"M0 0 C1 1 2 2 3 3 c1 1 2 2 3 3", {{2, 4, 4}}, {{0, 0}, {3, 3}, {6, 6}}},
        {"M0 0 S1 1 2 2 s1 1 2 2", {{2, 4, 4}}, {{0, 0}, {2, 2}, {4, 4}}},
        {"M0 0 Q1 1 2 2 q1 1 2 2", {{2, 5, 5}}, {{0, 0}, {2, 2}, {4, 4}}},
        {"M0 0 T1 1 t1 1", {{2, 5, 5}}, {{0, 0}, {1, 1}, {2, 2}}},
        {"M0 0 L1 0 M5 5 L6 5", {{2, 3}, {2, 3}}, {{0, 0}, {1, 0}, {5, 5}, {6, 5}}},
        {"L3 4", {{2, 3}}, {{0, 0}, {3, 4}}},
        {"M1 1 L2 2 m1 0 l1 0", {{2, 3}, {2, 3}}, {{1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"M0 0 /* note */ L1 1", {{2, 3}}, {{0, 0}, {1, 1}}},
        {"", {}, {}},
    };
    for (const PathCase& c : cases) {
        CACPath& path = Only<CACPath>("<path d=\"" + c.d + "\"/>");
        ASSERT_EQ(c.kinds.size(), path.subpaths.size()) << c.d;
        std::vector<std::pair<double, double>> ends;
        for (size_t index = 0; index < c.kinds.size(); ++index) {
            EXPECT_EQ(c.kinds[index], KindsOf(path.subpaths[index])) << c.d;
            for (const TACPathSegment& segment : path.subpaths[index].segments)
                ends.emplace_back(segment.x, segment.y);
        }
        EXPECT_EQ(c.ends, ends) << c.d;
        // The count spans all subpaths and includes the starting and closing segments.
        EXPECT_EQ(static_cast<int32_t>(c.ends.size()), path.segmentCount) << c.d;
    }
}

// Two half circles of radius 1 go from (0,0) to (2,0) and back. The sweep flag decides the sign,
// giving +pi for 1 and -pi for 0. The second arc closes the subpath and so has kind 1 instead of
// 6, yet it keeps its angle and still counts in arcCount. Arcs therefore can't be found by kind
// alone.
TEST_F(DialectReader, PathArcsKeepTheirSweptAngle)
{
    CACPath& path = Only<CACPath>("<path d=\"M0 0 A1 1 0 0 1 2 0 a1 1 0 0 0 -2 0\"/>");
    ASSERT_EQ(1u, path.subpaths.size());
    const std::vector<TACPathSegment>& segments = path.subpaths[0].segments;
    ASSERT_EQ(3u, segments.size());
    EXPECT_EQ(6, segments[1].kind);
    EXPECT_NEAR(std::numbers::pi, segments[1].arcAngle, 1e-9);
    EXPECT_EQ(1, segments[2].kind); // back at the start
    EXPECT_NEAR(-std::numbers::pi, segments[2].arcAngle, 1e-9);
    EXPECT_EQ(2, path.arcCount);
    EXPECT_EQ(0.0, segments[0].arcAngle);
}

// The rows cover too few numbers, numbers before a command or after Z, a non-number, an unknown
// command and a move without a point. The line after the path proves that reading goes on.
TEST_F(DialectReader, MalformedPathDataDropsThePath)
{
    for (const std::string d : {"M0 0 L10", "10 10 L 5 5", "M0 0 Z 5 5", "M0 0 L1 x", "M0 0 X1 1", "M"}) {
        CACDocument& document = Read("<path d=\"" + d + "\"/><line/>");
        ASSERT_EQ(1u, document.elements.size()) << d;
        EXPECT_NE(nullptr, dynamic_cast<CACLine*>(document.elements[0])) << d;
        // The dropped path is absent from the element list but still among the owned elements, so
        // its lifetime remains the document's concern.
        EXPECT_EQ(2u, document.ownedElements.size()) << d;
    }
    // An absent d is not malformed: the path is kept, without subpaths.
    EXPECT_TRUE(Only<CACPath>("<path/>").subpaths.empty());
}

// Anchors number a three by three grid: top starts at 1, middle at 4 and bottom at 7, and the
// horizontal position adds 0, 1 or 2. The end of the middle row is thus 4 + 2 = 6, and no
// attributes at all give 7. "hanging" counts as top and "center" as middle.
TEST_F(DialectReader, TextAnchorsAndContent)
{
    struct Case {
        std::string attributes;
        int32_t anchor;
    };
    const std::vector<Case> cases = {
        {"", 7}, {"text-anchor=\"middle\" alignment-baseline=\"middle\"", 5}, {"text-anchor=\"end\"", 9},
        {"text-anchor=\"middle\"", 8}, {"alignment-baseline=\"center\"", 4}, {"alignment-baseline=\"top\"", 1},
        {"text-anchor=\"end\" alignment-baseline=\"hanging\"", 3}, {"text-anchor=\"start\" alignment-baseline=\"bottom\"", 7},
        {"text-anchor=\"end\" alignment-baseline=\"middle\"", 6}, {"text-anchor=\"middle\" alignment-baseline=\"top\"", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.anchor, Only<CACText>("<text " + c.attributes + ">a</text>").anchor) << c.attributes;

    // The last direct piece of text replaces the earlier one, and the tspan adds neither text nor
    // an element. The bytes C5 BE are UTF-8 for U+017E.
    CACText& text = Only<CACText>("<text x=\"1\" y=\"2\">first<tspan>inner</tspan>\xC5\xBEluv</text>");
    EXPECT_EQ(L"\u017Eluv", text.text);
    EXPECT_EQ(1.0, text.x);
    EXPECT_EQ(2.0, text.y);
}

TEST_F(DialectReader, GroupsWithTheirColoursAndEnds)
{
    CACDocument& document = Read("<g id=\"a\" inkscape:label=\"L\" inkscape:groupmode=\"layer\" layer=\"y\" "
                                 "inkscape:color=\"12.7\"><line/></g>"
                                 "<g ADcolor=\"255,0,0\"/><g ACColor=\"0,0,255\" ADColor=\"0,255,0\"/>"
                                 "<g inkscape:color=\"x\"/><g/>");
    ASSERT_EQ(11u, document.elements.size());
    auto* first = dynamic_cast<CACGroup*>(document.elements[0]);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("a", first->id);
    EXPECT_EQ("L", first->label);
    EXPECT_EQ("layer", first->groupMode);
    EXPECT_EQ("y", first->layer);
    EXPECT_EQ(12, first->groupColor);
    EXPECT_EQ(nullptr, first->GetParsedXMLNode());
    EXPECT_NE(nullptr, dynamic_cast<CACLine*>(document.elements[1]));
    auto* end = dynamic_cast<CACGroupEnd*>(document.elements[2]);
    ASSERT_NE(nullptr, end);
    // Here the end element carries the XML node and the opening element has none, so code looking
    // for the node must use the end.
    EXPECT_NE(nullptr, end->GetParsedXMLNode());
    auto* adColor = dynamic_cast<CACGroup*>(document.elements[3]);
    EXPECT_EQ(0xFF0000, adColor->groupColor);
    EXPECT_EQ("255,0,0", adColor->GetAttribute("ADcolor"));
    EXPECT_EQ(0x00FF00, dynamic_cast<CACGroup*>(document.elements[5])->groupColor);
    EXPECT_EQ(0, dynamic_cast<CACGroup*>(document.elements[7])->groupColor);
    EXPECT_EQ(-1, dynamic_cast<CACGroup*>(document.elements[9])->groupColor);
}

// A symbol's children go into its block and not into the drawing's element list, which leaves just
// the use. The two symbols differ in description and in child count, so a merge or an overwrite by
// the second would show.
TEST_F(DialectReader, SymbolsGoToTheBlockMapFirstIdWins)
{
    CACDocument& document = Read("<defs><symbol id=\"s\" description=\"one\"><line/><circle/></symbol>"
                                 "<symbol id=\"s\" description=\"two\"><line/></symbol></defs>"
                                 "<use xlink:href=\"#s\"/>");
    ASSERT_EQ(1u, document.blocks.size());
    CACBlock* block = document.blocks.at("s");
    EXPECT_EQ("one", block->description);
    EXPECT_EQ(2u, block->blockElements.size());
    EXPECT_FALSE(block->ownsElements);
    ASSERT_EQ(1u, document.elements.size());
    EXPECT_EQ("s", dynamic_cast<CACUse*>(document.elements[0])->href);
}

// Pattern children stay in the drawing's own list and are told apart by their pattern pointer. The
// mark reaches the circle inside the group but not the group or its end, so a reader can't expect
// an unbroken marked run.
TEST_F(DialectReader, PatternsMarkTheirElements)
{
    CACDocument& document = Read("<pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"4\" Height=\"5\">"
                                 "<line/><g><circle/></g><path/></pattern><line/>");
    ASSERT_EQ(1u, document.patterns.size());
    // The elements are compared with the address of this object, which the document's pattern list
    // owns.
    const TACPattern& pattern = *document.patterns[0];
    EXPECT_EQ("p", pattern.id);
    EXPECT_EQ("userSpaceOnUse", pattern.patternUnits);
    EXPECT_EQ(4.0, pattern.width);
    EXPECT_EQ(5.0, pattern.height);
    ASSERT_EQ(6u, document.elements.size());
    EXPECT_EQ(&pattern, document.elements[0]->GetPattern());
    EXPECT_EQ(nullptr, document.elements[1]->GetPattern()); // group
    EXPECT_EQ(&pattern, document.elements[2]->GetPattern());
    EXPECT_EQ(nullptr, document.elements[3]->GetPattern()); // group end
    EXPECT_EQ(nullptr, document.elements[4]->GetPattern()); // path without subpaths
    EXPECT_EQ(nullptr, document.elements[5]->GetPattern());
}

TEST_F(DialectReader, PicturesFoundBesideTheDrawing)
{
    std::filesystem::create_directories(m_folder / "img");
    WriteFile(m_folder / "img" / "Plan.PNG", "x");
    WriteFile(m_folder / "a.png", "x");
    // The deduced return type is a copy of the path, which stays valid when a later read replaces
    // the parser.
    const auto pathOf = [&](const std::string& href) {
        return Only<CACImage>("<image x=\"1\" y=\"2\" width=\"3\" height=\"4\" xlink:href=\"" + href + "\"/>").path;
    };
    EXPECT_EQ(WidePath(m_folder / "a.png"), pathOf("a.png"));
    EXPECT_EQ(WidePath(m_folder / "img" / "Plan.PNG"), pathOf("img/Plan.PNG"));
    // Backslashes act as separators and case is ignored, but the result has the spelling found on
    // disk. A picture that doesn't exist still gets the joined path, as the next check shows.
    EXPECT_EQ(WidePath(m_folder / "img" / "Plan.PNG"), pathOf("IMG\\plan.png"));
    EXPECT_EQ(WidePath(m_folder / "none.png"), pathOf("none.png"));
    CACImage& image = Only<CACImage>("<image x=\"1\" y=\"2\" width=\"3\" height=\"4\" xlink:href=\"a.png\"/>");
    EXPECT_EQ(1.0, image.x);
    EXPECT_EQ(2.0, image.y);
    EXPECT_EQ(3.0, image.width);
    EXPECT_EQ(4.0, image.height);
}

// A refused picture still yields an image element, with an empty path. That differs from a picture
// that isn't found, whose path is kept.
TEST_F(DialectReader, PicturesOutsideTheFolderAreRefused)
{
    TempDir outside("korvex-dialect-outside");
    WriteFile(outside / "secret.png", "x");
    // The text "link/secret.png" looks like an ordinary path below the folder, so it can be
    // refused only by following the link.
    std::filesystem::create_symlink(outside.Path(), m_folder / "link");
    // This file exists so that a reference wrongly cut down to its bare file name would find
    // something and fail the test.
    WriteFile(m_folder / "x.png", "x");
    for (const std::string& href : {(outside / "secret.png").string(), std::string("../x.png"),
             std::string("C:\\x.png"), std::string("file:///x"), std::string("link/secret.png"),
             std::string("img/../../x.png"), std::string("\\x.png")})
        EXPECT_EQ(L"", Only<CACImage>("<image xlink:href=\"" + href + "\"/>").path) << href;
}

// Without a file there is no folder to search, so a relative picture path stays as written, yet
// one that climbs upwards is still emptied. The four elements are the group, two images and the
// group end. The document owns five objects, as the block is counted too, while its own element
// list stays empty because the results go to the containers passed in.
TEST(DialectParseNode, ElementsBelongToTheGivenDocumentAndNamesStayAsWritten)
{
    TiXmlDocument xml;
    xml.Parse("<g><image xlink:href=\"pic/a.png\"/><image xlink:href=\"../a.png\"/><symbol id=\"b\"/></g>");
    CACDocument document(L"profile");
    CDocumentXMLParser parser;
    std::vector<CACDocumentElement*> elements;
    std::map<std::string, CACBlock*> blocks;
    std::vector<std::unique_ptr<TACPattern>> patterns;
    parser.ParseNode(xml.RootElement(), document, blocks, elements, patterns, nullptr);
    ASSERT_EQ(4u, elements.size());
    EXPECT_EQ(L"pic/a.png", dynamic_cast<CACImage*>(elements[1])->path);
    EXPECT_EQ(L"", dynamic_cast<CACImage*>(elements[2])->path);
    EXPECT_EQ(1u, blocks.size());
    EXPECT_EQ(5u, document.ownedElements.size());
    EXPECT_TRUE(document.elements.empty());
}

// Records each progress report for comparison with an expected list. Returning false goes with a
// parse that runs to its end.
class CountingListener : public MKXProgressListener {
public:
    bool SetProgressValue(double value, double maximum, double minimum) override
    {
        // Stored in parameter order, so the maximum comes before the minimum in the expected
        // triples.
        calls.push_back({value, maximum, minimum});
        return false;
    }
    double GetCurrentProgressPercentage() override { return 0.0; }

    std::vector<std::vector<double>> calls;
};

// The maximum is 650 lines, one symbol and its 300 lines, 951 in all. The top level reports at 300
// and 600. The symbol's children are counted from zero again and reported with a maximum of 0, so
// a listener must not divide by the maximum unchecked.
TEST_F(DialectReader, ProgressEveryThreeHundredElements)
{
    std::string content;
    for (int index = 0; index < 650; ++index)
        content += "<line/>";
    std::string symbol = "<symbol id=\"s\">";
    for (int index = 0; index < 300; ++index)
        symbol += "<line/>";
    symbol += "</symbol>";
    WriteFile(m_folder / "big.svg", "<svg>" + content + symbol + "</svg>");
    CountingListener listener;
    // This constructor parses at once; no call to Parse follows.
    CDocumentXMLParser parser(WidePath(m_folder / "big.svg"), &listener);
    const std::vector<std::vector<double>> expected = {{300, 951, 0}, {600, 951, 0}, {300, 0, 0}};
    EXPECT_EQ(expected, listener.calls);
    EXPECT_EQ(650u, parser.GetDocuments().at(0)->elements.size());
}

// Clip values come as minX, minY, maxX, maxY and then minZ, maxZ, so "1,2,3,4,5,6" puts 5 into
// minZ. Empty items are skipped, a fifth value without a sixth is ignored, and fewer than four
// give the empty box.
TEST_F(DialectReader, CompanionFiles)
{
    struct Case {
        std::string clip;
        std::vector<double> box; // minX minY minZ maxX maxY maxZ, empty for the empty box
    };
    const std::vector<Case> clips = {
        {"1,2,3,4", {1, 2, 0, 3, 4, 0}},
        {" 1 ,2,,3,4,5,6\n", {1, 2, 5, 3, 4, 6}},
        {"1,2,3", {}},
        {"1,2,3,4,5", {1, 2, 0, 3, 4, 0}},
    };
    for (const Case& c : clips) {
        WriteFile(m_folder / "map.clip", c.clip);
        ReadFile("<svg/>", "map.svg");
        const TACBoundingBox box = m_parser->ParseClip();
        if (c.box.empty()) {
            EXPECT_TRUE(box.IsEmpty()) << c.clip;
            continue;
        }
        EXPECT_EQ(c.box, (std::vector<double>{box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ})) << c.clip;
    }
    std::filesystem::remove(m_folder / "map.clip");
    EXPECT_TRUE(m_parser->ParseClip().IsEmpty());

    // Two values are a translation and six a full matrix in the order checked below; the other
    // counts tried here give the identity. The drawing isn't read again in this loop, so
    // ParseTransformation has to open the file on every call.
    const std::vector<std::pair<std::string, std::vector<double>>> transforms = {
        {"5,6", {1, 0, 0, 1, 5, 6}},
        {"1,2,3,4,5,6", {1, 2, 3, 4, 5, 6}},
        {"1,2,3", {1, 0, 0, 1, 0, 0}},
        {"", {1, 0, 0, 1, 0, 0}},
    };
    for (const auto& [text, expected] : transforms) {
        WriteFile(m_folder / "map.transform", text);
        const TACTransformation t = m_parser->ParseTransformation();
        EXPECT_EQ(expected, (std::vector<double>{t.m00, t.m10, t.m01, t.m11, t.tx, t.ty})) << text;
    }
}

// The companion suffix replaces what follows the dot, so "map.svg" leads to "map.clip". Without a
// dot it is appended directly, which gives "mapclip".
TEST_F(DialectReader, CompanionNameWithoutExtension)
{
    WriteFile(m_folder / "mapclip", "1,2,3,4");
    ReadFile("<svg/>", "map");
    EXPECT_EQ(3.0, m_parser->ParseClip().maxX);
}

} // namespace
