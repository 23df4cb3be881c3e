/*
 * Drives VfkSvgWriter from VFK rows to SVG text and back. The Written helper puts a handful of
 * rows into a file, parses them into a VfkMapData, has the writer turn that into map.svg and loads
 * the result with VfkReadBack, which must report no faults. Tests then compare single layer groups
 * of the text, or the elements read back, with hand-made expectations. Some call the writer's
 * static functions directly, and one tampers with a written file to show that the read-back check
 * notices losses. Map() and m_readBack hold the result of the last Written call, so they can be
 * used only after it.
 */
#include "Drawing/VfkSvgWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "Drawing/CACCircle.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACText.h"
#include "Drawing/CACUse.h"
#include "Drawing/VfkFixtures.h"
#include "Drawing/VfkParser.h"
#include "support/TempDir.h"
#include "support/VfkReadBack.h"

using namespace korvex::test;
using namespace korvex::test::vfk;

namespace {

const std::string GroupTail = " RApen=\"1\"";

// gtest builds a new fixture for each test, but the file names are fixed, so a second Written
// within one test replaces the files, the map and the read-back document of the first.
class VfkWrite : public ::testing::Test {
protected:
    // The map of the text, written; the whole file's text.
    std::string Written(const std::vector<std::string>& lines, bool centre = false)
    {
        WriteFile(m_dir / "map.vfk", Lines(lines));
        m_map = std::make_unique<VfkMapData>(); // a parse keeps some data of the parse before
        // The writer and the read-back get the map through a const reference, so what Map() shows
        // later is what the parser made.
        const VfkMapData& map = *m_map;
        ::testing::internal::CaptureStdout();
        // What the parser prints is captured and dropped; only its return value counts.
        const bool parsed = VfkParser::Parse(WidePath(m_dir / "map.vfk"), *m_map, nullptr);
        ::testing::internal::GetCapturedStdout();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns a string. After a failed parse the steps below
        // therefore still run.
        EXPECT_TRUE(parsed);
        EXPECT_TRUE(VfkSvgWriter::Write(map, WidePath(m_dir / "map.svg"), 1000, centre, 1.5, -2.25));
        // Every written map is read back by the drawing-dialect reader as it was.
        m_readBack = std::make_unique<VfkReadBack>(WidePath(m_dir / "map.svg"));
        const VfkBounds& bounds = map.Bounds();
        // The origin the writer has to arrive at by itself when centring: the middle of the
        // bounds. For x from 10 to 30 that is (30 - 10) * 0.5 + 10 = 20. Without centring it is
        // the pair passed to Write above, so the two places must be changed together.
        const double originX = centre ? (bounds.maxX - bounds.minX) * 0.5 + bounds.minX : 1.5;
        const double originY = centre ? (bounds.maxY - bounds.minY) * 0.5 + bounds.minY : -2.25;
        EXPECT_THAT(m_readBack->Faults(map, 1000, originX, originY), ::testing::IsEmpty());
        return ReadFile(m_dir / "map.svg");
    }

    // The lines of the group whose layer is `layer`, without its start and end.
    static std::string Group(const std::string& svg, const std::string& layer)
    {
        // The closing quote is part of the search, so a layer whose name merely begins like the
        // wanted one does not match. The layer must exist in the text, since the result of the
        // search is used unchecked.
        const size_t start = svg.find("<g layer=\"" + layer + "\"");
        const size_t body = svg.find("\r\n", start) + 2;
        // A group without content has its end tag right at the body's start, which gives an empty
        // string.
        const size_t end = svg.find("    </g>\r\n", body);
        return svg.substr(body, end - body);
    }

    // Dereferences a pointer that is null until Written has run.
    const VfkMapData& Map() const { return *m_map; }

    TempDir m_dir;
    std::unique_ptr<VfkMapData> m_map;
    // Replaced by each Written, so element pointers taken from its Group must be used before the
    // next call.
    std::unique_ptr<VfkReadBack> m_readBack;
};

std::vector<std::string> Square()
{
    return {Sobr, Point("1", 0, 0), Point("2", 10, 0), Point("3", 10, 10), Point("4", 0, 10), Sbp,
        ParcelVertex("100", "1", 1), ParcelVertex("100", "2", 2), ParcelVertex("100", "3", 3),
        ParcelVertex("200", "1", 1), ParcelVertex("200", "4", 2), ParcelVertex("200", "3", 3), Hp,
        "&DHP;100;0;20200;10;20", "&DHP;200;0;21100;10;", Op, "&DOP;1;\"10\";-5.00;-5.00;2.5;;10;\"PC\";1031;5"};
}

// A map with every kind of content: polygons, numbers, an arrow, a land-type
// symbol, BPEJ areas and an other-element text.
std::vector<std::string> FullMap()
{
    // The first rows appended continue Square's open Op block, so they must stay ahead of the Sbm
    // header.
    std::vector<std::string> lines = Square();
    lines.insert(lines.end(),
        {"&DOP;2;;-7;-8;;50;10;\"SPC\";1033;", "&DOP;3;;-1;-1;;;10;\"ZDP\";2305;", Sbm, "&DSBM;1;1;-1;-2;;;50;\"3\"",
            "&DSBM;2;1;-3;-4;;;51;\"3\"", Hbpej, "&DHBPEJ;50;\"123\";\"456\"", "&DHBPEJ;51;\"123\";\"789\"", Obpej,
            "&DOBPEJ;1;\"123\";\"123\";-7;-8;1;0;0;5", Dpm, "&DDPM;7;;\"TPP\";\"Mlýn\";-3;-4;1.5;0;0;2"});
    return lines;
}

} // namespace

TEST_F(VfkWrite, EmptyMapHasTheHeaderAndNineEmptyGroups)
{
    // Without points the bounds stay at zero, which shows as four zeros in the viewBox, while
    // width and height keep their 2000. The expected start also fixes which group comes first and
    // which symbol opens it.
    const std::string svg = Written({Header});
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
                              "<svg\r\n"
                              "    xmlns=\"http://www.w3.org/2000/svg\"\r\n"
                              "    width=\"2000\"\r\n"
                              "    height=\"2000\"\r\n"
                              "    viewBox=\"0.00 0.00 0.00 0.00\"\r\n"
                              "    units=\"1000\" origin=\"1.50 -2.25\"\r\n"
                              "    id=\"1\"\r\n"
                              "    version=\"1.1\"\r\n"
                              "    xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n"
                              "    <g layer=\"KX_mapove_znacky\" line-style=\"KX_znacky_kultur\" RApen=\"1\" "
                              "ADlineWeight=\"-3\" ADcolor=\"255,255,255\" text-style=\"\" font-size=\"10\" "
                              "font-name=\"Arial\" is-bold=\"0\" is-italic=\"0\">\r\n"
                              "        <symbol id=\"KX_symbol_302\" description=\"Chmelnice\">\r\n"
                              "            <line x1=\"-0.5\" y1=\"0\" x2=\"0.5\" y2=\"0\" stroke=\"red\" "
                              "stroke-width=\"0.01\" />\r\n";
    EXPECT_EQ(svg.substr(0, start.size()), start);
    // The last group is empty here, so its end tag follows its start tag at once, and the file
    // ends with the svg end tag, without a line break after it.
    const std::string end = "    <g layer=\"KX_vnitrni_kresby\" line-style=\"KX_vnitrni_kresby\" RApen=\"1\" "
                            "ADlineWeight=\"-3\" ADcolor=\"153,153,153\" text-style=\"\" font-size=\"5\" "
                            "font-name=\"Arial\" is-bold=\"0\" is-italic=\"0\">\r\n"
                            "    </g>\r\n"
                            "</svg>";
    EXPECT_EQ(svg.substr(svg.size() - end.size()), end);
    size_t symbols = 0;
    // Searching on from at + 1 moves past the match just counted; the space in the pattern keeps
    // the end tags out.
    for (size_t at = svg.find("<symbol "); at != std::string::npos; at = svg.find("<symbol ", at + 1))
        ++symbols;
    EXPECT_EQ(symbols, 22u); // the 21 map symbols and the arrow
    EXPECT_NE(
        svg.find("        <symbol id=\"KX_symbol_303\" description=\"Vinice\">\r\n"
                 "            <line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"2.5\" stroke=\"green\" stroke-width=\"0.01\" />\r\n"
                 "            <path d=\"M -0.75,0 "),
        std::string::npos);
    EXPECT_NE(
        svg.find("<circle cx=\"0\" cy=\"0.75\" r=\"0.75\" fill=\"none\" stroke=\"orange\" stroke-width=\"0.01\" />"),
        std::string::npos);
    // The first line feed in the text has to be the second half of a CR LF pair.
    EXPECT_EQ(svg.find('\n', 0), svg.find("\r\n", 0) + 1);
}

TEST_F(VfkWrite, CentredOriginAndViewBoxComeFromTheBounds)
{
    // The viewBox is minimum x, minimum y, width and height: x from 10 to 30 and y from 20 to 60
    // give 10 20 20 40. The origin is the middle of both ranges, 20 and 40, in place of the 1.5
    // and -2.25 that Written passes.
    const std::string svg = Written({Sobr, Point("1", 10, 20), Point("2", 30, 60)}, true);
    EXPECT_NE(svg.find("    viewBox=\"10.00 20.00 20.00 40.00\"\r\n    units=\"1000\" origin=\"20.00 40.00\"\r\n"),
        std::string::npos);
}

TEST_F(VfkWrite, ParcelPolygonNumberAndCadastralBoundary)
{
    const std::string svg = Written(Square());
    EXPECT_EQ(Group(svg, "KX_hranice_parcel"),
        "        <path id=\"10\" style=\"fill:none;stroke:black;stroke-width:0.2\" "
        "d=\"M10.00,10.00  10.00,0.00 0.00,0.00 0.00,10.00 10.00,10.00\"/>\r\n");
    EXPECT_EQ(Group(svg, "KX_hranice_KU"),
        "        <path style=\"fill:none;stroke:black;stroke-width:1\" d=\"M0.00,0.00 10.00,0.00 10.00,10.00 \"/>\r\n");
    const std::string numbers = Group(svg, "KX_text_parcel");
    // The row holds the position as -5, -5 and it is written as 5, 5, so the signs are turned. The
    // row's last field, 5, gives the anchor pair middle and hanging.
    EXPECT_EQ(numbers.substr(0, numbers.find("\r\n")),
        "        <text id=\"10\" x=\"5.00\" y=\"5.00\" text-anchor=\"middle\" alignment-baseline=\"hanging\" "
        "fill=\"black\" font-size=\"2.50\">10</text>");
}

TEST_F(VfkWrite, CircleWithRadiusAroundTheFirstPoint)
{
    // The code "15 2.5" on the first vertex asks for a circle of radius 2.5 around that vertex,
    // and the line's other vertices leave no trace in the output.
    const std::string svg = Written({Sobr, Point("1", 0, 0), Point("2", 10, 0), Point("3", 10, 10), Sbp,
        ParcelVertex("100", "1", 1, "\"15 2.5\""), ParcelVertex("100", "2", 2), ParcelVertex("100", "3", 3), Hp,
        "&DHP;100;0;21100;10;", Op, "&DOP;1;\"10\";-5.00;-5.00;2.5;;10;\"PC\";1031;5"});
    // Two half arcs, from 2.5 to -2.5 and back, because an SVG arc that ends where it starts draws
    // nothing.
    EXPECT_EQ(Group(svg, "KX_hranice_parcel"),
        "        <path id=\"10\" style=\"fill:none;stroke:black;stroke-width:0.2\" d=\"M 2.500000 0.000000 "
        "A 2.500000 2.500000 0 1 0 -2.500000 0.000000 A 2.500000 2.500000 0 1 0 2.500000 0.000000\"/>\r\n");
}

TEST_F(VfkWrite, ArcsAndCollinearArcs)
{
    // A half circle 0,0 -> 5,5 -> 10,0 and an "arc" through three points on one line.
    std::vector<std::string> lines {Sobr, Point("1", 0, 0), Point("2", 5, 5), Point("3", 10, 0), Point("4", 20, 0),
        Point("5", 30, 0), Sbp, OutlineVertex("7", "1", 1), OutlineVertex("7", "2", 2, "\"16\""),
        OutlineVertex("7", "3", 3), OutlineVertex("7", "4", 4, "\"16\""), OutlineVertex("7", "5", 5), Ob,
        "&DOB;7;900;\"OB\";;;;;0"};
    const std::string svg = Written(lines);
    // Point 3 ends the first arc and starts the second. The arc through 10,0, 20,0 and 30,0 has no
    // circle, so it becomes one straight segment to its end and the middle point disappears. The
    // half circle turns exactly 180 degrees, where both values of the large-arc flag describe the
    // same curve; the writer gives 1.
    EXPECT_EQ(Group(svg, "KX_hranice_budov"),
        "        <path id=\"900\" style=\"fill:none;stroke:black;stroke-width:1\" d=\"M0.00,0.00  A 5.000000 5.000000 "
        "0 1 0 10.000000 0.000000  L 30.00,0.00\"/>\r\n");
}

TEST_F(VfkWrite, CircleThroughThreePointsAndInvalidCircles)
{
    // All three points lie at distance 1 from 1,0, which is the expected centre.
    const VfkPoint a {0, 0}, b {2, 0}, c {1, 1};
    EXPECT_EQ(VfkSvgWriter::CircleElement(a, b, c, " style=\"s\""),
        "<circle  style=\"s\" cx = \"1.000000\" cy=\"0.000000\" r=\"1.000000\" />");
    // With the third point on the line through the other two there is no circle: the element
    // function answers with a message instead of markup, the arc function with no value.
    EXPECT_EQ(VfkSvgWriter::CircleElement(a, b, VfkPoint {4, 0}, ""), "Invalid Points for Circle");
    EXPECT_FALSE(VfkSvgWriter::ArcCommand(a, b, VfkPoint {4, 0}).has_value());
    // Seen from the centre 0,0 the arc starts at 0 degrees and passes 90. Ending at -0.1,-1 it has
    // turned about 264 degrees, more than half a circle; ending at -1,0.1 it has turned about 174
    // and is the small arc.
    EXPECT_TRUE(VfkSvgWriter::IsLargeArc(VfkPoint {1, 0}, VfkPoint {0, 1}, VfkPoint {-0.1, -1}, VfkPoint {0, 0}));
    EXPECT_FALSE(VfkSvgWriter::IsLargeArc(VfkPoint {1, 0}, VfkPoint {0, 1}, VfkPoint {-1, 0.1}, VfkPoint {0, 0}));
}

TEST_F(VfkWrite, TextAnchorsOfReferencePoints)
{
    struct Case {
        int32_t reference;
        const char* anchor;
        const char* baseline;
    };
    // Points 1 and 3 share one baseline value and points 7 and 9 another, while the anchor goes
    // from start to end within a row. Numbers outside 1 to 9, here 0 and 10, fall back to the
    // middle both ways.
    for (const Case& c : {Case {1, "start", "baseline"}, Case {3, "end", "baseline"}, Case {5, "middle", "hanging"},
             Case {7, "start", "middle"}, Case {9, "end", "middle"}, Case {0, "middle", "middle"},
             Case {10, "middle", "middle"}}) {
        EXPECT_EQ(VfkSvgWriter::TextAnchors(c.reference),
            std::string("text-anchor=\"") + c.anchor + "\" alignment-baseline=\"" + c.baseline + "\"")
            << c.reference;
    }
}

TEST_F(VfkWrite, BuildingLabelsFromTheirTypes)
{
    // Building 900 has type 1 and shows its number. Type 3 of building 901 gives a fixed label,
    // and its number 77 is dropped. No &DOBDEBO row refers to building 902, so it gets no label at
    // all.
    const std::string svg = Written({Bud, "&DBUD;900;1;123", "&DBUD;901;3;77", "&DBUD;902;9;5", Obdebo,
        "&DOBDEBO;1;900;-1;-2", "&DOBDEBO;2;901;-3;-4"});
    EXPECT_EQ(Group(svg, "KX_cisla_budov"),
        "        <text x=\"1.00\" y=\"2.00\" text-anchor=\"start\" alignment-baseline=\"baseline\" fill=\"black\" "
        "font-size=\"1.00\">č.p. 123</text>\r\n"
        "        <text x=\"3.00\" y=\"4.00\" text-anchor=\"start\" alignment-baseline=\"baseline\" fill=\"black\" "
        "font-size=\"1.00\">bez čp/če</text>\r\n");
}

TEST_F(VfkWrite, SeveralRingsAreClosedAndRestarted)
{
    // Two separate triangles, 1-2-3 and 5-6-7, each cut into three lines of two vertices, all
    // bordering parcel 10. The ring has to be put together from the shared end points.
    std::vector<std::string> lines {Sobr, Point("1", 0, 0), Point("2", 4, 0), Point("3", 4, 4), Point("5", 10, 10),
        Point("6", 14, 10), Point("7", 14, 14), Sbp};
    // Naming the type of the first element lets the others be plain braces.
    for (auto [line, first, second] : {std::tuple {"A", "1", "2"}, {"B", "2", "3"}, {"C", "3", "1"}, {"D", "5", "6"},
             {"E", "6", "7"}, {"F", "7", "5"}}) {
        lines.push_back(ParcelVertex(line, first, 1));
        lines.push_back(ParcelVertex(line, second, 2));
    }
    lines.push_back(Hp);
    for (const char* line : {"A", "B", "C", "D", "E", "F"})
        lines.push_back(std::string("&DHP;") + line + ";0;21100;10;");
    lines.push_back(Op);
    lines.push_back("&DOP;1;\"10\";0;0;1;;10;\"PC\";1031;1");
    const std::string svg = Written(lines);
    // Makes sure that the parser really found more than one ring; without that the text below
    // would not exercise the closing and restarting.
    ASSERT_TRUE(Map().Parcels().at("10").severalRings);
    EXPECT_EQ(Group(svg, "KX_hranice_parcel"),
        "        <path id=\"10\" style=\"fill:none;stroke:black;stroke-width:0.2\" d=\"M0.00,0.00  4.00,0.00 4.00,4.00 "
        "0.00,0.00Z M 10.00,10.00  14.00,10.00 14.00,14.00 10.00,10.00Z\"/>\r\n");
}

TEST_F(VfkWrite, ArrowsBpejAndOtherTexts)
{
    // The arrow's line runs from the parcel number at 5,5 to the arrow row's position 7,8. That
    // row's angle of 50 is written as 45.00 degrees, as 50 gradians are: 50 * 0.9 = 45.
    const std::string svg = Written(FullMap());
    const std::string numbers = Group(svg, "KX_text_parcel");
    EXPECT_NE(numbers.find("        <!-- Parcels arrows usage -->\r\n"
                           "        <line x1=\"5.00\" y1=\"5.00\" x2=\"7.00\" y2=\"8.00\" stroke=\"black\" "
                           "stroke-width=\"0.20\" />\r\n"
                           "        <use x=\"7.00\" y=\"8.00\" xlink:href=\"#KX_symbol_arrow\" "
                           "transform=\"rotate(45.00 7.00 8.00)\"/>\r\n"),
        std::string::npos);
    EXPECT_NE(Group(svg, "KX_mapove_znacky")
                  .find("        <!-- Parcel symbols: -->\r\n"
                        "        <use x=\"1.00\" y=\"1.00\" xlink:href=\"#KX_symbol_2305\"/>\r\n"),
        std::string::npos);
    EXPECT_EQ(Group(svg, "KX_BPEJ"),
        "        <path id=\"123\" style=\"fill:none;stroke:orange;stroke-width:1\" d=\"M1.00,2.00  M 3.00,4.00 \"/>\r\n"
        "        <text x=\"7.00\" y=\"8.00\" text-anchor=\"middle\" alignment-baseline=\"hanging\" fill=\"black\" "
        "font-size=\"1.00\">123</text>\r\n"
        "\r\n"
        "        <path id=\"456\" style=\"fill:none;stroke:orange;stroke-width:1\" d=\"M1.00,2.00 \"/>\r\n"
        "\r\n"
        "        <path id=\"789\" style=\"fill:none;stroke:orange;stroke-width:1\" d=\"M3.00,4.00 \"/>\r\n"
        "\r\n");
    EXPECT_EQ(Group(svg, "KX_prvky_mapy"),
        "        <text x=\"3.00\" y=\"4.00\" text-anchor=\"middle\" alignment-baseline=\"baseline\" fill=\"black\" "
        "font-size=\"1.50\">Mlýn</text>\r\n");
}

TEST_F(VfkWrite, HostileTextsAreEscaped)
{
    // Doubled quotes inside the value are not folded into one by the parser, so two &quot;
    // references are expected.
    std::vector<std::string> lines = Square();
    lines.insert(lines.end(), {Dpm, "&DDPM;7;;\"TPP\";\"a & b <image href='/etc/passwd'/> \"\"q\";-3;-4;1;0;0;1"});
    const std::string svg = Written(lines);
    EXPECT_EQ(svg.find("<image"), std::string::npos);
    EXPECT_NE(
        Group(svg, "KX_prvky_mapy").find(">a &amp; b &lt;image href=&apos;/etc/passwd&apos;/&gt; &quot;&quot;q</text>"),
        std::string::npos);
}

TEST_F(VfkWrite, InnerDrawingsSkipPlaceholders)
{
    // The vertex numbers start at 2 for drawing 8 and at 4 for drawing 9, not at 1. Each path must
    // still begin at the first vertex that exists. Drawing 10 has no vertices and must leave no
    // path behind.
    const std::string svg = Written({Sobr, Point("1", 1, 1), Point("2", 2, 2), Sbp, OtherVertex("8", "1", 2),
        OtherVertex("8", "2", 3), OtherVertex("9", "1", 4), Dpm, "&DDPM;8;;\"X\";;;;;;21800;",
        "&DDPM;9;;\"X\";;;;;;21800;", "&DDPM;10;;\"X\";;;;;;21800;"});
    EXPECT_EQ(Group(svg, "KX_vnitrni_kresby"),
        "        <path id=\"InnerDrawing&#9;\" style=\"fill:none;stroke:red;stroke-width:1\" d=\"M1.00,1.00  "
        "2.00,2.00\"/>\r\n"
        "        <path id=\"InnerDrawing&#9;\" style=\"fill:none;stroke:red;stroke-width:1\" d=\"M1.00,1.00 \"/>\r\n");
    // The tab survives only because it is written as a reference: XML turns a raw tab in an
    // attribute into a space.
    EXPECT_EQ(m_readBack->Group(8).front()->GetAttribute("id"), "InnerDrawing\t");
}

// Ids with characters XML cannot hold lose them, and then take a suffix when they
// would equal another id of their kind; tabs and line breaks (a quoted value may
// span lines) are written as references and read back whole.
TEST_F(VfkWrite, BuildingIdsReadBackDistinct)
{
    struct Case {
        std::string id; // BUD_ID as the file holds it
        std::string written;
        std::string read;
    };
    // Ids that need no change keep their text even when they come later: the third entry holds 00,
    // so the first two, which become 00 once stripped, take ~2 and ~3. The fourth strips to 00~2,
    // which the first now has, and becomes 00~2~2. The literals are split after \x01 and \x02
    // because a hex escape would otherwise swallow the digits that follow.
    const Case cases[] = {
        {"\x01" "00", "id=\"00~2\"", "00~2"},
        {"0\x02" "0", "id=\"00~3\"", "00~3"},
        {"00", "id=\"00\"", "00"},
        {"00~2\x1F", "id=\"00~2~2\"", "00~2~2"},
        {"\"a\r\nb\"", "id=\"&quot;a&#13;&#10;b&quot;\"", "\"a\r\nb\""}, // ids keep their quotes
        {"x\ty", "id=\"x&#9;y\"", "x\ty"},
    };
    // One point serves every building: outline i + 1 has a single vertex and is tied to the
    // building row by that number, so the paths differ only in their ids.
    std::vector<std::string> lines {Sobr, Point("1", 1, 1), Sbp};
    for (size_t i = 0; i < std::size(cases); ++i)
        lines.push_back(OutlineVertex(std::to_string(i + 1), "1", 1));
    lines.push_back(Ob);
    for (size_t i = 0; i < std::size(cases); ++i)
        lines.push_back("&DOB;" + std::to_string(i + 1) + ";" + cases[i].id + ";\"OB\";;;;;0");
    const std::string svg = Written(lines);
    std::vector<std::string> read;
    for (const CACDocumentElement* element : m_readBack->Group(5))
        read.push_back(element->GetAttribute("id"));
    ASSERT_EQ(read.size(), std::size(cases));
    const std::string buildings = Group(svg, "KX_hranice_budov");
    // Both searches ignore the order in which the buildings are written. The size check above is
    // what rules out merged or missing ones.
    for (const Case& c : cases) {
        EXPECT_NE(buildings.find(c.written), std::string::npos) << c.written;
        EXPECT_THAT(read, ::testing::Contains(c.read));
    }
}

TEST_F(VfkWrite, UnwritablePathAnswersFalseAndLeavesNothing)
{
    VfkMapData empty;
    // The parent directory is missing: the writer must fail without creating it.
    EXPECT_FALSE(VfkSvgWriter::Write(empty, WidePath(m_dir / "missing" / "map.svg"), 1, false, 0, 0));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));
    EXPECT_TRUE(VfkSvgWriter::Write(empty, WidePath(m_dir / "map.svg"), 1, false, 0, 0));
    // This test does not go through Written, so map.svg must be the only entry; a temporary file
    // left by either call would raise the count.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(m_dir.Path()), std::filesystem::directory_iterator()), 1);
}


TEST_F(VfkWrite, ReadBackNoticesWhatTheFileLost)
{
    const std::string svg = Written(FullMap());
    struct Case {
        const char* written;
        const char* tampered;
        const char* fault;
    };
    // Each entry swaps one piece of the text and names part of the fault expected for it. The
    // colour 0,127,1 is 007F01 in hexadecimal; "rde" names no colour and reads as black, 000000;
    // and a turn of 45.01 instead of 45.00 degrees must already be noticed.
    const Case cases[] = {
        {"ADcolor=\"0,127,0\"", "ADcolor=\"0,127,1\"", "KX_hranice_parcel: colour 007F01"},
        {"RApen=\"1\"", "RApen=\"2\"", "KX_mapove_znacky: attribute RApen"},
        {"font-size=\"15\"", "font-size=\"14\"", "KX_prvky_mapy: font size"},
        {"stroke=\"red\"", "stroke=\"rde\"", "KX_symbol_302: children L 000000, L FF0000"},
        {"<use x=\"1.00\" y=\"1.00\" xlink:href=\"#KX_symbol_2305\"/>", "",
            "KX_mapove_znacky element 0: read nothing, expected use #KX_symbol_2305 1.00,1.00"},
        {">Mlýn</text>", ">Mlýn</text><image x=\"0\" y=\"0\" width=\"1\" height=\"1\" xlink:href=\"a.png\"/>",
            "KX_prvky_mapy element 1: read unexpected element"},
        {">Mlýn</text>", ">Mlyn</text>", "expected text id= 3.00,4.00 anchor 8 'Mlýn'"},
        {" transform=\"rotate(45.00 7.00 8.00)\"", "", "KX_text_parcel element 2: not rotated"},
        {"rotate(45.00 7.00 8.00)", "rotate(45.01 7.00 8.00)", "rotated by another angle than 45.00"},
        {"<path id=\"10\"", "<path id=\"11\"", "read path id=11, expected path id=10"},
    };
    for (const Case& c : cases) {
        std::string tampered = svg;
        // Only the first occurrence is changed, so the first group that contains the text is the
        // one named in the fault. The assertion matters because replace throws when given npos.
        const size_t at = tampered.find(c.written);
        ASSERT_NE(at, std::string::npos) << c.written;
        tampered.replace(at, std::strlen(c.written), c.tampered);
        WriteFile(m_dir / "tampered.svg", tampered);
        // Units and origin repeat the ones Written uses, so the faults stem from the tampering.
        const std::vector<std::string> faults
            = VfkReadBack(WidePath(m_dir / "tampered.svg")).Faults(Map(), 1000, 1.5, -2.25);
        EXPECT_THAT(faults, ::testing::Contains(::testing::HasSubstr(c.fault))) << c.written;
    }
}

TEST_F(VfkWrite, SymbolPlacementsReferToTheirBlocks)
{
    // Three sources place a symbol: a parcel row with angle 50, a building row and an
    // other-element row. The first new row again continues Square's Op block.
    std::vector<std::string> lines = Square();
    lines.insert(lines.end(), {"&DOP;3;;-1;-1;;50;10;\"ZDP\";302;", Ob, "&DOB;6;900;\"ZDB\";-7;-8;2;0;404", Dpm,
                                  "&DDPM;9;;\"TPP\";;-3;-4;1;0;2305;1"});
    Written(lines);
    std::vector<std::string> placements;
    for (const CACDocumentElement* element : m_readBack->Group(0)) {
        // Every element of the layer must be a placement, so the symbol definitions written in the
        // same group are not among the elements; they are looked up in the document's blocks.
        const auto* use = dynamic_cast<const CACUse*>(element);
        ASSERT_NE(use, nullptr);
        placements.push_back(use->href + (m_readBack->Document()->blocks.count(use->href) ? " defined" : " undefined")
            + (use->GetTranformation() != nullptr ? " rotated" : ""));
    }
    EXPECT_THAT(placements,
        ::testing::ElementsAre("KX_symbol_302 defined rotated", "KX_symbol_404 defined", "KX_symbol_2305 undefined"));
}

TEST_F(VfkWrite, HostileTextsReadBackAsPlainText)
{
    const std::string hostile[] = {
        "a & b",
        "<image x=\"0\" y=\"0\" width=\"9\" height=\"9\" xlink:href=\"/etc/passwd\"/>",
        "\"double\" and 'single' quotes",
        "1 < 2 > 0",
        "]]> and <![CDATA[ x ]]>",
        "&amp; &#60; &unknown;",
        "</text><text x=\"0\">",
        "<!-- comment --> <?pi?>",
        "\xE8</text>", // not UTF-8: taken as the ANSI code page's
        "a  b\tc",
    };
    for (const std::string& text : hostile) {
        const std::string quoted = "\"" + text + "\""; // the parser takes what stands between the outer quotes
        std::vector<std::string> lines = Square();
        // Square's last row is its parcel number, replaced here by the same row with the hostile
        // text. Two more rows carry the text as an other-element text and as a BPEJ label, so it
        // passes through three places of the writer.
        lines[lines.size() - 1] = "&DOP;1;" + quoted + ";-5.00;-5.00;2.5;;10;\"PC\";1031;5";
        lines.insert(lines.end(),
            {Dpm, "&DDPM;7;;\"TPP\";" + quoted + ";-3;-4;1.5;0;0;2", Sbm, "&DSBM;1;1;-1;-2;;;50;\"3\"", Hbpej,
                "&DHBPEJ;50;\"123\";\"456\"", Obpej, "&DOBPEJ;1;\"123\";" + quoted + ";-7;-8;1;0;0;5"});
        const std::string svg = Written(lines);
        EXPECT_EQ(svg.find("<image"), std::string::npos) << text;
        // The writer puts comments of its own into the file, so the search is for the hostile
        // comment's words and not for any comment.
        EXPECT_EQ(svg.find("<!-- comment"), std::string::npos) << text;
        const std::wstring wide = VfkTextAsRead(text);
        for (size_t group : {2u, 3u, 7u}) {
            std::vector<std::wstring> texts;
            for (const CACDocumentElement* element : m_readBack->Group(group))
                if (const auto* read = dynamic_cast<const CACText*>(element))
                    texts.push_back(read->text);
            // Exactly one text per group: a value that broke out of its element would add an
            // element, cut the text short or change it.
            EXPECT_THAT(texts, ::testing::ElementsAre(wide)) << text << " in group " << group;
        }
    }
}

TEST_F(VfkWrite, CollinearArcsReadBackAsStraightSegments)
{
    struct Case {
        const char* name;
        VfkPoint p, q, r;
        std::vector<int32_t> kinds;
    };
    // The middle vertex carries the arc code. In the last entry it lies 0.001 off the chord, which
    // still defines a circle of radius (25 + 0.000001) / 0.002 = 12500.0005, so an arc is kept.
    // The entries before it, apart from the half circle, define no circle and shrink to the chord,
    // or to a bare close where all three points coincide.
    const Case cases[] = {
        {"half circle", {0, 0}, {5, 5}, {10, 0}, {TACPathSegment::EMove, TACPathSegment::EEllipticArc}},
        {"middle point on the chord", {0, 0}, {5, 0}, {10, 0}, {TACPathSegment::EMove, TACPathSegment::ELine}},
        {"middle point beyond the end", {0, 0}, {20, 0}, {10, 0}, {TACPathSegment::EMove, TACPathSegment::ELine}},
        {"first point twice", {0, 0}, {0, 0}, {10, 10}, {TACPathSegment::EMove, TACPathSegment::ELine}},
        {"one point three times", {3, 3}, {3, 3}, {3, 3}, {TACPathSegment::EMove, TACPathSegment::EClose}},
        {"nearly on one line", {0, 0}, {5, 0.001}, {10, 0}, {TACPathSegment::EMove, TACPathSegment::EEllipticArc}},
    };
    for (const Case& c : cases) {
        Written({Sobr, Point("1", c.p.x, c.p.y), Point("2", c.q.x, c.q.y), Point("3", c.r.x, c.r.y), Sbp,
            OutlineVertex("7", "1", 1), OutlineVertex("7", "2", 2, "\"16\""), OutlineVertex("7", "3", 3), Ob,
            "&DOB;7;900;\"OB\";;;;;0"});
        const std::vector<const CACDocumentElement*> buildings = m_readBack->Group(5);
        ASSERT_EQ(buildings.size(), 1u) << c.name;
        const auto* path = dynamic_cast<const CACPath*>(buildings[0]);
        ASSERT_NE(path, nullptr) << c.name;
        ASSERT_EQ(path->subpaths.size(), 1u) << c.name;
        std::vector<int32_t> kinds;
        for (const TACPathSegment& segment : path->subpaths[0].segments)
            kinds.push_back(segment.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
        // Whatever the kind of the last segment, even a close, it must end at the third point; the
        // middle point beyond the end must not pull it to 20.
        const TACPathSegment& last = path->subpaths[0].segments.back();
        EXPECT_NEAR(last.x, c.r.x, 1e-6) << c.name;
        EXPECT_NEAR(last.y, c.r.y, 1e-6) << c.name;
    }
}

TEST_F(VfkWrite, CircleThroughThreePointsReadsBackAsCircleOrNothing)
{
    struct Case {
        const char* name;
        VfkPoint third;
        size_t circles;
    };
    // The points 0,0, 10,0 and 5,5 all lie 5 away from 5,0, which gives the circle checked below.
    // With 20,0 as the third point there is no circle, and the group must read back empty.
    for (const Case& c : {Case {"circle", {5, 5}, 1}, Case {"three points on one line", {20, 0}, 0}}) {
        std::vector<std::string> lines = Square();
        lines[1] = Point("1", 0, 0);
        lines[2] = Point("2", 10, 0);
        lines[3] = Point("3", c.third.x, c.third.y);
        // The code "15" without a radius asks for the circle through the line's three points,
        // unlike the form with a number, which draws around one point.
        lines[8] = ParcelVertex("100", "3", 3, "\"15\""); // the polygon starts at point 3
        Written(lines);
        const std::vector<const CACDocumentElement*> parcels = m_readBack->Group(1);
        ASSERT_EQ(parcels.size(), c.circles) << c.name;
        if (c.circles == 1) {
            const auto* circle = dynamic_cast<const CACCircle*>(parcels[0]);
            ASSERT_NE(circle, nullptr);
            EXPECT_NEAR(circle->centerX, 5.0, 1e-6);
            EXPECT_NEAR(circle->centerY, 0.0, 1e-6);
            EXPECT_NEAR(circle->radius, 5.0, 1e-6);
            ASSERT_NE(circle->drawAttributes, nullptr);
            EXPECT_EQ(circle->drawAttributes->lineWidth, 0.2);
        }
    }
}

TEST_F(VfkWrite, AnglesAndSizesBeyondFloatReadAsZero)
{
    // A text, and a symbol placed at it, with numbers that no float holds: read as
    // numbers that cannot be read, so the map writes no infinite rotation or size.
    Written({Dpm, "&DDPM;8;;\"TPP\";\"a\";-3;-4;1e300;1e300;302;2", "&DDPM;9;;\"TPP\";\"b\";-3;-4;-1e300;-1e300;0;2"});
    for (const VfkText& text : Map().OtherTexts()) {
        EXPECT_EQ(text.angle, 0.0f) << text.text;
        EXPECT_EQ(text.size, 0.0f) << text.text;
    }
}
