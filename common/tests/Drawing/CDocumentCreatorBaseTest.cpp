/*
 * Walks small drawings with a creator that records each call it gets, and compares those calls
 * with the expected ones. The fixture writes drawing text to a temporary folder, parses it and
 * runs CreateDocument, while tests for kinds of element the text form lacks build a document by
 * hand. After a run the tests also look at what the creator keeps: the box of what was created,
 * the XML nodes outside the clip and the number of failed calls. The call record is cleared before
 * each run of the fixture, but the box goes on growing over the runs of one test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Addon/CKXDummyProgressListener.h"
#include "Config/KXLogger.h"
#include "Drawing/CACArc.h"
#include "Drawing/CACDimension.h"
#include "Drawing/CACHatch.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACSpline.h"
#include "Drawing/CACText.h"
#include "Drawing/CDocumentXMLParser.h"
#include "UserData/ProjectSettingsImpl.h"
#include "Library/utils.h"
#include "support/ProgressLog.h"
#include "support/RecordingCreator.h"
#include "support/ScopedConfigFile.h"
#include "support/TempDir.h"

namespace {

using korvex::test::ProgressLog;
using korvex::test::RecordingCreator;
using korvex::test::ScopedConfigFile;
using korvex::test::TempDir;
using korvex::test::Text;
using korvex::test::WidePath;
using korvex::test::WriteFile;

using Calls = std::vector<std::string>;

// A flat box: both z limits are 0. The tests use it as a clip; the fixture's default is an unset
// box instead, with which nothing is kept out.
TACBoundingBox Box(double minX, double minY, double maxX, double maxY)
{
    TACBoundingBox box;
    box.minX = minX;
    box.minY = minY;
    box.maxX = maxX;
    box.maxY = maxY;
    box.minZ = 0.0;
    box.maxZ = 0.0;
    return box;
}

// The ids of the XML nodes listed for removal, with their subpath lists.
std::vector<std::string> Listed(const std::vector<TXMLRemoveInfo>& removals)
{
    // An element without an id appears under its tag name. A removal that concerns only some
    // subpaths gets their list behind a blank, such as "p 1;".
    std::vector<std::string> listed;
    for (const TXMLRemoveInfo& removal : removals) {
        const TiXmlElement* element = removal.node->ToElement();
        const char* id = element != nullptr ? element->Attribute("id") : nullptr;
        listed.push_back(std::string(id != nullptr ? id : element->Value()) +
            (removal.subpaths.empty() ? "" : " " + removal.subpaths));
    }
    return listed;
}

// Reads a drawing of the dialect and walks it with the recording creator.
class CreatorWalk : public ::testing::Test {
protected:
    // The root attributes are put straight behind "<svg", so a text passed here must begin with a
    // blank. The parser is replaced at each call, so a document reference should be used before
    // the next Read.
    CACDocument& Read(const std::string& content, const std::string& rootAttributes = "")
    {
        WriteFile(m_folder / "drawing.svg", "<svg" + rootAttributes + ">" + content + "</svg>");
        m_parser = std::make_unique<CDocumentXMLParser>();
        EXPECT_NE(nullptr, m_parser->Parse(WidePath(m_folder / "drawing.svg"), nullptr));
        return *m_parser->GetDocuments().at(0);
    }

    int Run(CACDocument& document, const TACBoundingBox& clip = TACBoundingBox{}, bool boxOnly = false,
        bool createShapes = true, const TACTransformation& transformation = TACTransformation{})
    {
        // Without this a second run in the same test would be compared together with the calls of
        // the first.
        creator.calls.clear();
        return creator.CreateDocument(document, "name", 1.0, transformation, boxOnly, createShapes, maxTextSize,
            pictures, progress, 0, clip);
    }

    // Reads and walks; the creations only (no queries, groups or colour calls).
    Calls Created(const std::string& content, const TACBoundingBox& clip = TACBoundingBox{})
    {
        EXPECT_EQ(0, Run(Read(content), clip));
        // Works as a filter: a kind of creation not named here would go unnoticed by the tests
        // that use Created.
        return creator.CallsOf({"CreateLineElement", "CreateCircleElement", "CreatePolylineElement",
            "CreatePathElement", "CreateTextElement", "CreatePictureElement", "CreateArcElement",
            "CreateSplineElement", "CreateHatchElement", "CreateDimensionElement", "CreateMultiLeaderElement"});
    }

    // Declared first and so destroyed last, after the parser that read from it.
    TempDir m_folder{"korvex-creator"};
    std::unique_ptr<CDocumentXMLParser> m_parser;
    RecordingCreator creator;
    // Filled by the walk, like the picture list: the largest text size it met.
    double maxTextSize = 0.0;
    std::vector<TTextureImageInfo> pictures;
    ProgressLog progress;
};

TEST_F(CreatorWalk, TheRunInOrder)
{
    // The origin is taken away from each point, which moves the drawing by 10 and 20: (1,2)
    // becomes (11,22) and (3,4) becomes (13,24).
    CACDocument& document = Read(R"(<line x1="1" y1="2" x2="3" y2="4" stroke="red"/>)", R"( origin="-10 -20")");
    EXPECT_EQ(0, Run(document));
    // The elements group exists before the first creation and is released only after CreateGroups,
    // and the pen is set up ahead of the elements.
    const Calls expected = {
        "CreateDocument 1 shapes",
        "GetFloorIndex",
        "PrepareBaseTransformation 1 10 20",
        "NewElementsGroup g1",
        "ApplyColorPen 0 @1 {000000 -1 -1 -1 '' -1 0}",
        "CreateLineElement (11,22,0) (13,24,0) layer 1 floor 0 {FF0000 -1 -1 -1 '' -1 1} g1",
        "CreateGroups 1",
        "DeleteElementsGroup g1",
    };
    EXPECT_EQ(expected, creator.calls);
    EXPECT_EQ(0, creator.GetHostFailureCount());
}

TEST_F(CreatorWalk, EachPrimitiveOfTheDialect)
{
    std::wstring picture = WidePath(m_folder / "p.png");
    // The file's content is no real image. The expected size of 4 by 2 comes from the element's
    // attributes, and the path is resolved against the drawing's folder.
    WriteFile(m_folder / "p.png", "png");
    const Calls created = Created(R"~(<line x1="0" y1="0" x2="1" y2="0" transform="scale(2)"/>)~"
                                  R"~(<circle cx="1" cy="2" r="-3" transform="scale(2)"/>)~"
                                  R"(<polyline points="0,0 0,0 1,1 1,1 2,0"/>)"
                                  R"(<path d="M0 0 L1 1"/>)"
                                  R"(<text x="5" y="6" font-size="2">A%%D</text>)"
                                  R"(<image x="1" y="1" width="4" height="2" xlink:href="p.png"/>)");
    // Lines and circles arrive with the transformation already applied: the centre (1,2) becomes
    // (2,4), and the radius -3 loses its sign and doubles to 6. Polyline points that repeat the
    // one before are dropped, so five become three. A path gets its matrix passed along instead.
    const Calls expected = {
        "CreateLineElement (0,0,0) (2,0,0) layer 1 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        "CreateCircleElement (2,4,0) 6 0 1 layer 1 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        "CreatePolylineElement (0,0,0)(1,1,0)(2,0,0) layer 1 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        "CreatePathElement [1 0 0 1 0 0] @1 layer 1 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        "CreateTextElement 'A\u00B0' (5,6,0) 2 [1 0 0 1 0 0] 1 0 layer 1 floor 0 {000000 -1 -1 2 '' -1 1} g1",
        "CreatePictureElement (3,2,0) (1,3,0) 4 2 0 '" + CUtils::WstringToStringUTF8(picture) +
            "' layer 1 floor 0 g1",
    };
    EXPECT_EQ(expected, created);
    EXPECT_DOUBLE_EQ(2.0, maxTextSize);
    ASSERT_EQ(1u, pictures.size());
    // The image starts at (1,1) and measures 4 by 2, so its centre is 1 + 2 = 3 and 1 + 1 = 2, and
    // its corner lies at y 1 + 2 = 3.
    EXPECT_EQ(3.0, pictures[0].centerX);
    EXPECT_EQ(2.0, pictures[0].centerY);
    EXPECT_EQ(1.0, pictures[0].originX);
    EXPECT_EQ(3.0, pictures[0].cornerY);
    EXPECT_EQ(picture, pictures[0].path);
    const TACBoundingBox& box = creator.GetCreatedDocumentAABB();
    EXPECT_EQ(-5.0, box.minX); // the text: 5 less a margin of 10
    // Again the text decides: 6 - 10 = -4 lies below the circle's lowest point, 4 - 6 = -2.
    EXPECT_EQ(-4.0, box.minY);
    EXPECT_EQ(15.0, box.maxX); // the text: 5 and a margin of 10
}

TEST_F(CreatorWalk, ShapesOnlyWhenAskedForButAlwaysMeasured)
{
    // The last argument of Run below turns shape creation off. Polylines and paths are then not
    // created, but the box must still reach -1 and 7 as if they were.
    CACDocument& document = Read(R"(<polyline points="0,0 5,5"/><path d="M0 0 L-1 7"/>)");
    EXPECT_EQ(0, Run(document, TACBoundingBox{}, false, false));
    EXPECT_TRUE(creator.CallsOf({"CreatePolylineElement", "CreatePathElement"}).empty());
    EXPECT_EQ(-1.0, creator.GetCreatedDocumentAABB().minX);
    EXPECT_EQ(7.0, creator.GetCreatedDocumentAABB().maxY);
}

// The classes that only the DXF reader builds.
TEST_F(CreatorWalk, ArcsSplinesHatchesDimensionsAndLeaders)
{
    CACDocument document(L"dxf");
    auto* arc = new CACArc(document);
    arc->centerX = 1;
    arc->radius = 2;
    arc->startAngle = 0;
    arc->endAngle = 90;
    auto* spline = new CACSpline(document);
    // The z of 1 is there for the box: no other element here leaves the plane, so maxZ can come
    // only from the spline.
    spline->points = {{0, 0, 1}, {4, 4, 1}};
    auto* boundary = new CACPath(document);
    boundary->subpaths.push_back(TACSubPath{{{TACPathSegment::EMove, 0, 0}, {TACPathSegment::ELine, 3, -3}}});
    auto* hatch = new CACHatch(document);
    hatch->boundary = boundary;
    auto* dimension = new CACDimension(document);
    dimension->end = {5, 0, 0};
    dimension->definitionPoints = {{0, 9, 0}};
    auto* leader = new CACMultiLeader(document);
    leader->text = L"%%C5";
    // A leader's direction becomes its angle in radians: straight up along y gives 1.5708, a
    // quarter turn.
    leader->direction = {0, 1, 0};
    // The walk follows this list, not the construction order. The boundary path is left out
    // because it is reached through its hatch; listed here, it would also be created as a path of
    // its own.
    document.elements = {arc, spline, hatch, dimension, leader};

    EXPECT_EQ(0, Run(document));
    const Calls expected = {
        "CreateArcElement (1,0,0) 2 0 90 1 layer 1 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        "CreateSplineElement [1 0 0 1 0 0] @-1 layer 1 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        "CreateHatchElement [1 0 0 1 0 0] @-1 layer 1 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        "CreateDimensionElement [1 0 0 1 0 0] @-1 layer 1 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        "CreateMultiLeaderElement '\u00D85' (0,0,0) 1 [1 0 0 1 0 0] 1 1.5708 layer 1 floor 0 "
        "{000000 -1 -1 -1 '' -1 1} g1",
    };
    EXPECT_EQ(expected, creator.CallsOf({"CreateArcElement", "CreateSplineElement", "CreateHatchElement",
                            "CreateDimensionElement", "CreateMultiLeaderElement"}));
    const TACBoundingBox& box = creator.GetCreatedDocumentAABB();
    // The full circle would reach 1 - 2 = -1, so the arc is not measured as a circle. The leader
    // at the zero point does not add the margin of 10 that a text has.
    EXPECT_EQ(0.0, box.minX);
    EXPECT_EQ(-3.0, box.minY);
    EXPECT_EQ(9.0, box.maxY); // the dimension's definition point
    EXPECT_EQ(1.0, box.maxZ); // the spline keeps its z
}

TEST(CreatorTextCodes, ReplacedInOrder)
{
    // The codes count only in upper case, so "%%p" stays. In the second case two-character pairs
    // are UTF-8 bytes read one by one: C2 B2 is the superscript two and CE 94 the capital delta.
    // In "%%%DD" the code found is the second and third percent sign with the first D, which
    // leaves one percent sign and one D.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"%%P1 %%C2 %%D3 %%p", L"\u00B11 \u00D82 \u00B03 %%p"},
        {L"\u00E2\u00C2\u00B2\u00C2\u00B3\u00CE\u0094", L"\u2248\u00B2\u00B3\u0394"},
        {L"%%%DD", L"%\u00B0D"},
        {L"", L""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expected, CDocumentCreatorBase::ReplaceTextCodes(text)) << CUtils::WstringToStringUTF8(text);
}

TEST_F(CreatorWalk, TextsWithoutFontSizeAndRotated)
{
    // Without a font size the text is created with height 1 while the attribute stays at -1. With
    // size 3 and a scale of 2 the height is 6, but the attributes still carry 3.
    const Calls created = Created(R"~(<text x="1" y="0" transform="rotate(90)">%%P</text>)~"
                                  R"~(<text font-size="3" transform="scale(2)">x</text>)~");
    ASSERT_EQ(2u, created.size());
    EXPECT_EQ("CreateTextElement '\u00B1' (6.12323e-17,1,0) 1 [6.12323e-17 1 -1 6.12323e-17 0 0] 1 1.5708 layer 1 "
              "floor 0 {000000 -1 -1 -1 '' -1 1} g1",
        created[0]);
    EXPECT_EQ("CreateTextElement 'x' (0,0,0) 6 [2 0 0 2 0 0] 2 0 layer 1 floor 0 {000000 -1 -1 3 '' -1 1} g1",
        created[1]);
}

TEST_F(CreatorWalk, GroupsAskForTheirLayerAndPassTheirColour)
{
    // Only "walls" is known to the host. Once found, its index stays in force: the groups
    // "nolayer" and "x" are looked up without success and keep 7, and so does the last line, which
    // stands outside of all groups.
    creator.layers = {{L"walls", 7}};
    CACDocument& document = Read(R"(<g inkscape:label="walls" ACColor="0,0,255"><line id="a"/>)"
                                 R"(<g id="nolayer"><line id="b" stroke="red"/><line id="c"/></g></g>)"
                                 R"(<g layer="x" stroke-width="2" ADcolor="0,255,0" ACpen="4"><line id="d"/></g>)"
                                 R"(<line id="e"/>)");
    EXPECT_EQ(0, Run(document));
    const Calls expected = {
        "NewGroupForAllplan g1",
        "GetLayerIndex walls walls",
        "CreateLineElement (0,0,0) (0,0,0) layer 7 floor 0 {0000FF -1 -1 -1 '' -1 1} g1",
        "NewGroupForAllplan g1",
        "GetLayerIndex nolayer nolayer",
        "CreateLineElement (0,0,0) (0,0,0) layer 7 floor 0 {FF0000 -1 -1 -1 '' -1 1} g1",
        "CreateLineElement (0,0,0) (0,0,0) layer 7 floor 0 {0000FF -1 -1 -1 '' -1 1} g1",
        "NewGroupForAllplan g1",
        "GetLayerIndex x x",
        // The group's own attributes replace the inherited ones; its colour wins.
        "CreateLineElement (0,0,0) (0,0,0) layer 7 floor 0 {00FF00 2 -1 -1 '' 4 1} g1",
        "CreateLineElement (0,0,0) (0,0,0) layer 7 floor 0 {000000 -1 -1 -1 '' -1 1} g1",
    };
    EXPECT_EQ(expected, creator.CallsOf({"NewGroupForAllplan", "GetLayerIndex", "CreateLineElement"}));
}

TEST_F(CreatorWalk, AnElementsOwnColourStaysWithIt)
{
    // Neither a use's resolved attributes nor an element's own colour reach the
    // siblings after it, nor a group after it.
    const Calls created = Created(R"(<symbol id="s"><line id="in"/></symbol>)"
                                  R"(<g ACColor="255,0,0"><use xlink:href="#s" fill="blue"/><line id="after"/>)"
                                  R"(<line stroke="lime"/><g><line/></g></g><line/>)");
    // Reduces each creation to its colour, the six digits behind the brace.
    const Calls colours = [&] {
        Calls found;
        for (const std::string& call : created)
            found.push_back(call.substr(call.find('{') + 1, 6));
        return found;
    }();
    // In order: the symbol's line takes the use's blue, the next the group's red, then its own
    // lime, then red again inside the nested group, and black once the group has ended.
    EXPECT_EQ((Calls{"0000FF", "FF0000", "00FF00", "FF0000", "000000"}), colours);
}

TEST_F(CreatorWalk, ElementsOwnAttributesOverrideUnlessUnset)
{
    // The index that the host returns for a line type looked up by name.
    creator.lineType = 12;
    CACDocument& document = Read(R"(<g ACpen="3" font-family="Arial" font-size="2" stroke-width="0.5">)"
                                 R"(<line ACline="4" fill="white"/><line stroke-width="1" ACpen="-1"/></g>)");
    // Element 0 is the group's start, so the two lines are 1 and 2. The first has a line type
    // number of its own, and the expected calls show that its name is then not looked up at all.
    document.elements.at(1)->lineTypeName = L"HIDDEN";
    document.elements.at(2)->lineTypeName = L"DASHED";
    document.elements.at(2)->lineTypeScale = 3.7;
    EXPECT_EQ(0, Run(document));
    // In the second line the pen of -1 counts as unset and the group's 3 remains, while the width
    // of 1 replaces 0.5. The line type scale of 3.7, cut to 3, takes the place of the group's font
    // size of 2.
    const Calls expected = {
        "CreateLineElement (0,0,0) (0,0,0) layer 1 floor 0 {000000 0.5 4 2 'Arial' 3 1} g1",
        "GetLineTypeIndex DASHED -1 3.7",
        "CreateLineElement (0,0,0) (0,0,0) layer 1 floor 0 {000000 1 12 3 'Arial' 3 1} g1",
    };
    EXPECT_EQ(expected, creator.CallsOf({"GetLineTypeIndex", "CreateLineElement"}));
}

TEST_F(CreatorWalk, ALineTypeScaleNoIntegerHoldsGivesFontSizeZero)
{
    creator.lineType = 12;
    CACDocument& document = Read(R"(<line/><line/><line/><line/>)");
    // The first three can't be converted to an integer and must give 0. The last is cut to 65539,
    // and 65539 - 65536 leaves 3.
    const double scales[] = {1e20, -1e20, std::numeric_limits<double>::quiet_NaN(), 65539.9};
    for (size_t i = 0; i < std::size(scales); ++i) {
        document.elements.at(i)->lineTypeName = L"DASHED";
        document.elements.at(i)->lineTypeScale = scales[i];
    }
    EXPECT_EQ(0, Run(document));
    // The font size is the word before the font's name: {colour width line-type size 'font' pen scale}.
    Calls sizes;
    for (const std::string& call : creator.CallsOf({"CreateLineElement"})) {
        const std::string head = call.substr(0, call.find(" '"));
        sizes.push_back(head.substr(head.rfind(' ') + 1));
    }
    // 65539 passes through 16 bits as 3.
    EXPECT_EQ((Calls{"0", "0", "0", "3"}), sizes);
}

TEST_F(CreatorWalk, PatternElementsAreNeitherCreatedNorMeasured)
{
    // The pattern's line would reach x 100, so a maximum of 1 proves that it was not measured
    // either.
    const Calls created = Created(R"(<pattern id="p"><line x2="100"/></pattern><line x2="1"/>)");
    EXPECT_EQ(1u, created.size());
    EXPECT_EQ(1.0, creator.GetCreatedDocumentAABB().maxX);
}

TEST_F(CreatorWalk, UsesPlaceTheirSymbol)
{
    // The line from 0 to 1 is moved by x 1 to 1..2, then by y 2, then doubled to (2,4) and (4,4).
    // A scale of 9 or a red colour in the result would mean that the symbol's own attributes had
    // been applied.
    const Calls created = Created(R"~(<symbol id="s" fill="red" transform="scale(9)"><line x2="1"/></symbol>)~"
                                  R"(<symbol id="t"><use xlink:href="#s" x="1"/></symbol>)"
                                  R"~(<use xlink:href="#t" y="2" transform="scale(2)"/><use xlink:href="#unknown"/>)~");
    // The symbol's own transformation and attributes are not applied.
    EXPECT_EQ((Calls{"CreateLineElement (2,4,0) (4,4,0) layer 1 floor 0 {000000 -1 -1 -1 '' -1 2} g3"}), created);
    // A reference to an unknown symbol creates nothing and is not listed as outside.
    EXPECT_TRUE(creator.GetXMLNodesOutsideCrop().empty());
}

TEST_F(CreatorWalk, ASymbolUsingItselfEndsAndIsLoggedOnce)
{
    ScopedConfigFile config("consoleLog=1\r\nfileLog=0");
    // Walking "top" opens a, draws its line, goes on to b and meets a again, which is still open,
    // so that inner reference is refused. Each of the two outer uses therefore draws exactly one
    // line.
    CACDocument& document = Read(R"(<symbol id="a"><line id="la"/><use id="ub" xlink:href="#b"/></symbol>)"
                                 R"(<symbol id="b"><use id="ua" xlink:href="#a"/></symbol>)"
                                 R"(<use id="top" xlink:href="#a"/><use id="again" xlink:href="#a"/>)");
    EXPECT_EQ(0, Run(document, Box(-5, -5, 5, 5)));
    EXPECT_EQ(2u, creator.CallsOf({"CreateLineElement"}).size());
    // The refused reference counts as outside, and so do the references around it.
    EXPECT_EQ((std::vector<std::string>{"top", "again"}), Listed(creator.GetXMLNodesOutsideCrop()));
    const std::wstring console = CKXLogger::GetConsoleText();
    const std::wstring message = L"The use of symbol \"a\" at row 1, column";
    const size_t first = console.find(message);
    EXPECT_NE(std::wstring::npos, first) << console;
    // The refusal happens once for each outer use, yet a second search from behind the first match
    // must find nothing.
    EXPECT_EQ(std::wstring::npos, console.find(message, first + 1)) << console;
}

TEST_F(CreatorWalk, NestingStopsAtThirtyTwoLevels)
{
    std::string content;
    // Builds a chain in which each symbol draws one line and uses the next, so the number of lines
    // created equals the depth that was reached. The chain of 41 symbols is longer than the limit.
    for (int level = 0; level < 40; ++level)
        content += "<symbol id=\"s" + std::to_string(level) + "\"><line/><use xlink:href=\"#s" +
            std::to_string(level + 1) + "\"/></symbol>";
    content += R"(<symbol id="s40"><line/></symbol><use id="top" xlink:href="#s0"/>)";
    EXPECT_EQ(0, Run(Read(content), Box(-1, -1, 1, 1)));
    EXPECT_EQ(static_cast<size_t>(CDocumentCreatorBase::kMaxUseDepth),
        creator.CallsOf({"CreateLineElement"}).size());
    // The reference refused at the limit counts as outside, and that passes up the chain to the
    // one use in the drawing itself.
    EXPECT_EQ((std::vector<std::string>{"top"}), Listed(creator.GetXMLNodesOutsideCrop()));
}

TEST_F(CreatorWalk, UsesOfEmptyBlocksAndOfBlocksPartlyOutside)
{
    // "u1" is listed because an empty symbol counts as outside, and "u3" is not because its line
    // lies wholly within the clip. "u4" holds a line inside and a reference outside, and the
    // latter is enough to list it.
    CACDocument& document = Read(R"(<symbol id="empty"/><symbol id="far"><line x1="50" x2="60"/></symbol>)"
                                 R"(<symbol id="near"><line x2="1"/></symbol>)"
                                 R"(<symbol id="outer"><use xlink:href="#far"/><line id="kept" x2="1"/></symbol>)"
                                 R"(<use id="u1" xlink:href="#empty"/><use id="u2" xlink:href="#far"/>)"
                                 R"(<use id="u3" xlink:href="#near"/><use id="u4" xlink:href="#outer"/>)"
                                 R"(<line id="l1" x1="70" x2="80"/>)");
    EXPECT_EQ(0, Run(document, Box(-5, -5, 5, 5)));
    // An inner reference with something outside marks the outer one, and the
    // outer block's later elements are not listed on their own.
    EXPECT_EQ((std::vector<std::string>{"u1", "u2", "u4", "l1"}), Listed(creator.GetXMLNodesOutsideCrop()));
}

TEST_F(CreatorWalk, ClipsLetElementsInAndKeepOthersOut)
{
    // One element and whether the clip from -10 to 10 should let it in.
    struct Case {
        std::string element;
        bool inside;
    };
    // Touching the edge counts as inside. The circle reaches -13 + 3.5 = -9.5 and gets in, but
    // with 2.5 only -10.5. The image ends at -14 + 4 = -10 or at -10.1. The long polyline has no
    // point within the clip and still counts, because its box crosses it. One without points is
    // outside.
    const std::vector<Case> cases = {
        {R"(<line x1="-20" x2="-11"/>)", false},
        {R"(<line x1="-20" x2="-10"/>)", true},
        {R"(<line x1="-20" x2="-10.000005"/>)", true}, // within the tolerance
        {R"(<line x1="-20" x2="-10.0001"/>)", false},
        {R"(<circle cx="-13" r="3.5"/>)", true},
        {R"(<circle cx="-13" r="2.5"/>)", false},
        {R"(<text x="-19.9">t</text>)", true}, // texts have a margin of 10
        {R"(<text x="-20.1">t</text>)", false},
        {R"(<image x="-14" width="3.9" height="1"/>)", false},
        {R"(<image x="-14" width="4" height="1"/>)", true},
        {R"(<polyline points="-20,0 -15,0"/>)", false},
        {R"(<polyline points="-20,0 15,0"/>)", true},
        {R"(<polyline points=""/>)", false},
        {R"(<path d="M-20 -20 L-15 -15"/>)", false},
    };
    for (const Case& testCase : cases) {
        // Each case is read and walked afresh, and the list of outside nodes holds just the latest
        // run, so every element ends up either created once or listed once.
        const Calls created = Created(testCase.element, Box(-10, -10, 10, 10));
        EXPECT_EQ(testCase.inside ? 1u : 0u, created.size()) << testCase.element;
        EXPECT_EQ(testCase.inside ? 0u : 1u, creator.GetXMLNodesOutsideCrop().size()) << testCase.element;
    }
}

TEST_F(CreatorWalk, TheClipIsMappedByTheBaseTransformationOnly)
{
    CACDocument& document = Read(R"(<line x1="1" x2="1"/>)", R"( origin="-100 0")");
    TACTransformation shift;
    shift.tx = 5000; // the caller's transformation moves the drawing, not the clip
    // The origin moves the line to x 101 and the caller's shift on to 5101, while the clip stays
    // at 100 to 102.
    EXPECT_EQ(0, Run(document, Box(0, -1, 2, 1), false, true, shift));
    EXPECT_EQ(1u, creator.GetXMLNodesOutsideCrop().size());
    shift.tx = 0;
    // The clip (0..2) becomes 100..102 with the origin, as does the line.
    EXPECT_EQ(0, Run(document, Box(0, -1, 2, 1), false, true, shift));
    EXPECT_TRUE(creator.GetXMLNodesOutsideCrop().empty());
    EXPECT_EQ(1u, creator.CallsOf({"CreateLineElement"}).size());
}

TEST_F(CreatorWalk, ArcsAreInsideWhenAnEndIs)
{
    CACDocument document(L"arcs");
    auto* in = new CACArc(document);
    // The ends lie at (0,0) and (-20,0). The first is within the clip, which is enough.
    in->centerX = -10;
    in->radius = 10;
    in->startAngle = 0;
    in->endAngle = 180;
    auto* out = new CACArc(document);
    // At 80 and 100 degrees the ends are at x 1.74 and -1.74, just beyond the clip's 1 and -1,
    // although the top at (0,10) is within it.
    out->radius = 10;
    out->startAngle = 80;
    out->endAngle = 100; // its middle passes the clip, its ends do not
    document.elements = {in, out};
    EXPECT_EQ(0, Run(document, Box(-1, -1, 1, 12)));
    EXPECT_EQ(1u, creator.CallsOf({"CreateArcElement"}).size());
}

TEST_F(CreatorWalk, APathPartlyOutsideListsItsSubpathsOutside)
{
    // Subpaths are numbered from 0, so "1;" names the middle one of the first path. The second
    // path lies outside as a whole and is listed without numbers, which stands for the entire
    // node.
    CACDocument& document = Read(R"(<path id="p" d="M0 0 L1 1 M50 50 L60 60 M2 2 L3 3 Z"/>)"
                                 R"(<path id="q" d="M50 50 L60 60 M70 70 L80 80"/>)");
    EXPECT_EQ(0, Run(document, Box(-5, -5, 5, 5)));
    EXPECT_EQ((std::vector<std::string>{"p 1;", "q"}), Listed(creator.GetXMLNodesOutsideCrop()));
    const TACBoundingBox& box = creator.GetCreatedDocumentAABB();
    // Only the subpaths inside enter the box; the middle one would have taken it to 60.
    EXPECT_EQ(3.0, box.maxX);
    // The walk leaves its verdict in the element itself, one flag for each subpath.
    auto* path = dynamic_cast<CACPath*>(document.elements[0]);
    ASSERT_NE(nullptr, path);
    EXPECT_TRUE(path->subpaths[0].inside);
    EXPECT_FALSE(path->subpaths[1].inside);
    EXPECT_TRUE(path->subpaths[2].inside);
}

TEST_F(CreatorWalk, AllOutsideCreatesNothingAndListsEachNodeOnce)
{
    CACDocument& document = Read(R"(<line id="a" x1="50" x2="60"/><circle id="b" cx="50"/><text id="c" x="50">t</text>)"
                                 R"(<g><polyline id="d" points="50,50 60,60"/></g>)");
    EXPECT_EQ(0, Run(document, Box(-5, -5, 5, 5)));
    EXPECT_TRUE(creator.CallsOf({"CreateLineElement", "CreateCircleElement", "CreateTextElement",
                                    "CreatePolylineElement"})
                    .empty());
    // The line in the group is listed by its own id, and the group around it is not listed.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), Listed(creator.GetXMLNodesOutsideCrop()));
    EXPECT_TRUE(creator.GetCreatedDocumentAABB().IsEmpty());
}

TEST_F(CreatorWalk, MeasuringCallsOnlyTheQueries)
{
    creator.layers = {{L"l", 2}};
    // The drawing holds something for each call that measuring has to avoid: a line type by number
    // and by name, a circle, a text, a use and a path.
    CACDocument& document = Read(R"(<symbol id="s"><line/></symbol><g id="l"><line x1="50" ACline="2"/>)"
                                 R"(<circle r="1"/><text>t</text><use xlink:href="#s"/><path d="M0 0 L70 0"/></g>)");
    document.elements.at(1)->lineTypeName = L"DOTS";
    EXPECT_EQ(0, Run(document, Box(-5, -5, 5, 5), true, false));
    for (const std::string& operation : creator.Operations()) {
        // Queries and the handling of groups are allowed; a creation, a pen change or a line type
        // lookup would fail here.
        static const std::set<std::string> allowed = {"CreateDocument", "PrepareBaseTransformation",
            "GetFloorIndex", "GetDrawingScale", "GetLayerIndex", "NewElementsGroup", "DeleteElementsGroup",
            "NewGroupForAllplan"};
        EXPECT_EQ(1u, allowed.count(operation)) << operation;
    }
    // Measuring tests no clip.
    EXPECT_TRUE(creator.GetXMLNodesOutsideCrop().empty());
    // The path's end at 70 is far outside the clip passed in, and it is measured all the same.
    EXPECT_EQ(70.0, creator.GetCreatedDocumentAABB().maxX);
}

TEST_F(CreatorWalk, TheCreatedBoxAddsUpAndMeasuringLeavesIt)
{
    CACDocument& first = Read(R"(<line x1="1" x2="2"/>)");
    EXPECT_EQ(0, Run(first));
    CACDocument& second = Read(R"(<line x1="-3" x2="-4"/>)");
    EXPECT_EQ(0, Run(second));
    // The first run gives 1 to 2, the second -4 to -3, and the box now spans both.
    EXPECT_EQ(-4.0, creator.GetCreatedDocumentAABB().minX);
    EXPECT_EQ(2.0, creator.GetCreatedDocumentAABB().maxX);
    CACDocument& third = Read(R"(<line x1="100" x2="200"/>)");
    // Measures at a scale of 2, so 100 and 200 become 200 and 400. The small clip passed along
    // does not limit the result, and the box of created elements must be the same afterwards.
    const TACBoundingBox measured = creator.GetDocumentAABB(third, 2.0, TACTransformation{}, maxTextSize, Box(0, 0, 1, 1));
    EXPECT_EQ(200.0, measured.minX);
    EXPECT_EQ(400.0, measured.maxX);
    EXPECT_EQ(-4.0, creator.GetCreatedDocumentAABB().minX);
    EXPECT_EQ(2.0, creator.GetCreatedDocumentAABB().maxX);
}

TEST_F(CreatorWalk, AFailingPrimitiveIsCountedAndLoggedAndTheWalkGoesOn)
{
    ScopedConfigFile config("consoleLog=1\r\nfileLog=0");
    // Makes each circle creation report error 42.
    creator.failures = {{"CreateCircleElement", 42}};
    // The line break and two blanks are deliberate: they put the second circle at row 2, column 3,
    // the position expected in the log.
    CACDocument& document = Read("<circle/>\n  <circle r=\"5\"/><line x2=\"3\"/>");
    EXPECT_EQ(0, Run(document));
    EXPECT_EQ(2, creator.GetHostFailureCount());
    EXPECT_EQ(1u, creator.CallsOf({"CreateLineElement"}).size());
    // A failed creation does not grow the box.
    EXPECT_EQ(3.0, creator.GetCreatedDocumentAABB().maxX);
    EXPECT_EQ(0.0, creator.GetCreatedDocumentAABB().minY);
    const std::wstring console = CKXLogger::GetConsoleText();
    EXPECT_NE(std::wstring::npos, console.find(L"at row 2, column 3: error 42")) << console;
}

TEST_F(CreatorWalk, DimensionsAndLeadersDecideTheRun)
{
    CACDocument document(L"dxf");
    auto* dimension = new CACDimension(document);
    auto* leader = new CACMultiLeader(document);
    document.elements = {dimension, leader};
    // The host's own number is not handed on: a failed dimension makes the run return 1, and only
    // when no later dimension or leader succeeds.
    creator.failures = {{"CreateDimensionElement", 3}};
    EXPECT_EQ(0, Run(document)); // the leader's success is the last verdict
    document.elements = {leader, dimension};
    EXPECT_EQ(1, Run(document));
    // The count starts anew with each run; otherwise the failure of the run before would make it
    // 2.
    EXPECT_EQ(1, creator.GetHostFailureCount());
    // Replaces the failures set before, so dimensions succeed again. Unlike theirs, an error from
    // CreateGroups is returned with its own number.
    creator.failures = {{"CreateGroups", 9}};
    EXPECT_EQ(9, Run(document));
}

TEST_F(CreatorWalk, ProgressIsTheWalksSliceOfTheWhole)
{
    CACDocument& document = Read("<line/><line/><line/><line/>");
    EXPECT_EQ(0, Run(document));
    // Four elements advance by 20 each, reported as 0, 20, 40 and 60, and the end of the run
    // reports 100. The walk thus fills only part of the range.
    const std::vector<std::vector<double>> expected = {
        {0, 100, 0}, {20, 100, 0}, {40, 100, 0}, {60, 100, 0}, {100, 100, 0}};
    EXPECT_EQ(expected, progress.reports);
}

TEST_F(CreatorWalk, ACancelEndsTheRunWithOne)
{
    // A progress log that asks to stop, early enough here that not even the line in the group is
    // created.
    ProgressLog cancelling(2);
    CACDocument& document = Read("<g><line/></g><line/><line/>");
    EXPECT_EQ(1, creator.CreateDocument(document, "", 1.0, TACTransformation{}, false, true, maxTextSize, pictures,
                     cancelling, 0, TACBoundingBox{}));
    EXPECT_EQ(0u, creator.CallsOf({"CreateLineElement"}).size());
    // Groups are created and released as usual, and the attribute stack is left empty.
    EXPECT_EQ(1u, creator.CallsOf({"CreateGroups"}).size());
    EXPECT_EQ(1u, creator.CallsOf({"DeleteElementsGroup"}).size());
    // Even a cancelled run finishes by reporting 100.
    EXPECT_EQ(100.0, cancelling.reports.back()[0]);
}

// A host whose project lies 1000, 2000 from its origin.
class OffsetSettings : public ProjectSettingsImpl {
public:
    static ProjectSettingsImpl* Create() { return new OffsetSettings(); }
    void LoadProperties() override {}
    void PropertiesChanged() override {}
    // Returns true to say that there is an offset. Its z of 5 checks that height is left alone:
    // the expected line keeps z 0.
    bool GetProjectOffset(Point3DKX& offset) override
    {
        offset = {1000, 2000, 5};
        return true;
    }
    void InvalidateProperties() override {}
};

// Stands for a host that offers no settings object at all.
ProjectSettingsImpl* NoSettings()
{
    return nullptr;
}

TEST_F(CreatorWalk, TheBaseTransformationTakesAwayTheProjectOffset)
{
    CACDocument& document = Read(R"(<line x1="1" y1="1" x2="1" y2="1"/>)", R"( origin="-10 -20")");
    // The factory is registered for the whole program, so it stays in force until another call
    // replaces it.
    ProjectSettingsImpl::RegisterFactory(&OffsetSettings::Create);
    EXPECT_EQ(0, creator.CreateDocument(document, "", 2.0, TACTransformation{}, false, true, maxTextSize, pictures,
                     progress, 0, TACBoundingBox{}));
    EXPECT_EQ(1u, creator.CallsOf({"CreateLineElement"}).size());
    // The origin moves (1,1) to (11,21), the scale of 2 makes that (22,42), and taking away 1000
    // and 2000 leaves (-978,-1958).
    EXPECT_EQ(0u, creator.CallsOf({"CreateLineElement"})[0].find("CreateLineElement (-978,-1958,0)"));
    // A host without settings counts as one without offset.
    ProjectSettingsImpl::RegisterFactory(&NoSettings);
    creator.calls.clear();
    EXPECT_EQ(0, creator.CreateDocument(document, "", 1.0, TACTransformation{}, false, true, maxTextSize, pictures,
                     progress, 0, TACBoundingBox{}));
    // Unregistered before the last check, so that tests run later do not get the factory of this
    // one.
    ProjectSettingsImpl::RegisterFactory(nullptr);
    EXPECT_EQ(0u, creator.CallsOf({"CreateLineElement"})[0].find("CreateLineElement (11,21,0)"));
}

} // namespace
