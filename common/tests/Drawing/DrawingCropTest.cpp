/*
 * Checks how a drawing is cropped to the box in its clip file, from whole files down to single
 * subpaths of a path. The fixture writes plan.svg and its side files into a temporary folder, runs
 * CropDrawing and looks at the outcome and at plan_cropped.svg beside the source. The later tests
 * work without files: they cut subpaths, remove nodes from parsed XML and merge removal entries
 * directly. Files stay in the folder between calls within one test, so a case that needs a clean
 * start deletes what an earlier one left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Addon/CKXDummyProgressListener.h"
#include "Drawing/CCommonDocumentProcessor.h"
#include "Drawing/CDocumentXMLParser.h"
#include "Drawing/DrawingCrop.h"
#include "Drawing/RemovalList.h"
#include "support/GoldenText.h"
#include "support/ProgressLog.h"
#include "support/TempDir.h"

namespace {

using korvex::test::MatchesGoldenText;
using korvex::test::ProgressLog;
using korvex::test::ReadFile;
using korvex::test::TempDir;
using korvex::test::WidePath;
using korvex::test::WriteFile;

// GoogleTest builds a new fixture object for each test, so the folder and the progress log are
// shared only by the Crop calls inside one test.
class DrawingCrop : public ::testing::Test {
protected:
    // Writes the drawing and its clip file (none when empty) and crops it.
    CropResult Crop(const std::string& svg, const std::string& clip)
    {
        WriteFile(m_folder / "plan.svg", svg);
        // An empty clip writes no file but deletes none either: a plan.clip from an earlier call
        // stays in force until the caller removes it.
        if (!clip.empty())
            WriteFile(m_folder / "plan.clip", clip);
        return CropDrawing(WidePath(m_folder / "plan.svg"), m_progress);
    }

    std::filesystem::path Cropped() const { return m_folder / "plan_cropped.svg"; }

    TempDir m_folder{"korvex-crop"};
    ProgressLog m_progress;
};

// The name labels failures and also picks the golden file, so renaming a case means renaming its
// .svg under Drawing/crop.
struct CropCase {
    const char* name;
    const char* svg;
};

// Every drawing is cropped to the box from -10, -10 to 10, 10.
const CropCase kCropCases[] = {
    {"inside", R"(<?xml version="1.0"?>
<svg width="20" height="20"><line x1="-5" y1="0" x2="5" y2="0" stroke="red"/><circle cx="1" cy="1" r="2"/>
<g id="walls"><path d="M0 0 L1 1 Z"/><text x="2" y="2">T &amp; U</text></g></svg>)"},
    {"line_outside", R"(<svg><line id="in" x2="1"/><line id="out" x1="20" x2="30"/></svg>)"},
    {"circle_reaching_in", R"(<svg><circle id="reaches" cx="15" r="6"/><circle id="misses" cx="15" r="4"/></svg>)"},
    {"second_subpath_outside", R"(<svg><path id="p" d="M0 0 L1 1 M50 50 L60 60 m-59 -59 l1 1 z"/></svg>)"},
    // The first subpath begins at the current point without a move.
    {"path_without_leading_move", R"(<svg><path id="p" d="L5 5 M50 50 L60 60 M1 1 L2 2"/>)"
                                  R"(<path id="q" d="l5 5 m45 45 l10 10 m-55 -55 l1 1"/></svg>)"},
    {"all_subpaths_outside", R"(<svg><path id="p" d="M50 50 L60 60 M70 70 L80 80"/><line/></svg>)"},
    {"use_partly_outside", R"(<svg><symbol id="s"><line x2="1"/><line x1="40" x2="50"/></symbol>)"
                           R"(<symbol id="t"><line x2="1"/></symbol>)"
                           R"(<use id="u" xlink:href="#s"/><use id="v" xlink:href="#t"/></svg>)"},
    {"emptied_groups", R"(<svg><g id="outer"><g id="inner"><line x1="40" x2="50"/></g></g>)"
                       R"(<pattern id="p"><line x1="40" x2="50"/></pattern></svg>)"},
    {"nested_svg", R"(<svg><line id="a" x1="40" x2="50"/><svg><line id="b" x1="40" x2="50"/>)"
                   R"(<path id="c" d="M0 0 L1 1 M40 40 L41 41"/><line id="d"/></svg></svg>)"},
    {"element_inside_an_element", R"(<svg><use id="u" xlink:href="#none"><line x1="40" x2="50"/></use>)"
                                  R"(<line id="l" x1="40" x2="50"><line x1="40" x2="50"/></line></svg>)"},
};

TEST_F(DrawingCrop, OutputsMatchTheirGoldenFiles)
{
    // Missing coordinates count as 0 in SVG, which keeps the cases short. The circle at x 15 with
    // radius 6 reaches back to 9, inside the edge at 10, while radius 4 stops at 11.
    for (const CropCase& testCase : kCropCases) {
        // Without this, a case that wrote nothing could be compared against the copy of the case
        // before it.
        std::filesystem::remove(Cropped());
        const CropResult result = Crop(testCase.svg, "-10, -10, 10, 10\n");
        EXPECT_EQ(CropOutcome::Cropped, result.outcome) << testCase.name;
        EXPECT_EQ(WidePath(Cropped()), result.croppedPath);
        EXPECT_TRUE(MatchesGoldenText(ReadFile(Cropped()), std::string("Drawing/crop/") + testCase.name + ".svg"))
            << testCase.name;
    }
}

TEST_F(DrawingCrop, TheTransformFileMovesTheDrawingNotTheClip)
{
    WriteFile(m_folder / "plan.transform", "100,0");
    // The shift of 100 takes line a from -95..-94 to 5..6, inside the box, and line b from 0..1 to
    // 100..101, outside it. Were the clip moved as well, the result would be the other way round.
    Crop(R"(<svg><line id="a" x1="-95" x2="-94"/><line id="b" x2="1"/></svg>)", "-10,-10,10,10,-1,1");
    const std::string cropped = ReadFile(Cropped());
    EXPECT_NE(std::string::npos, cropped.find("id=\"a\"")) << cropped;
    EXPECT_EQ(std::string::npos, cropped.find("id=\"b\"")) << cropped;
}

TEST_F(DrawingCrop, WithoutAClipNothingIsWritten)
{
    // The empty string stands for no clip file at all; the other clip has three numbers, one short
    // of a box. Both count as nothing to crop, not as a failure.
    for (const char* clip : {"", "1,2,3"}) {
        std::filesystem::remove(m_folder / "plan.clip");
        const CropResult result = Crop("<svg><line/></svg>", clip);
        EXPECT_EQ(CropOutcome::NotCropped, result.outcome) << clip;
        EXPECT_FALSE(std::filesystem::exists(Cropped())) << clip;
    }
}

TEST_F(DrawingCrop, FailuresLeaveNoCopy)
{
    // A drawing that cannot be read.
    EXPECT_EQ(CropOutcome::Failed, Crop("<svg>", "0,0,1,1").outcome);
    EXPECT_FALSE(std::filesystem::exists(Cropped()));

    // A target that cannot be written: a folder stands in its place.
    std::filesystem::create_directory(Cropped());
    EXPECT_EQ(CropOutcome::Failed, Crop("<svg><line/></svg>", "0,0,1,1").outcome);
    EXPECT_TRUE(std::filesystem::is_directory(Cropped()));
    // The folder has to go before the scan, since its own name contains "cropped". After that, a
    // match could only be a leftover of the failed write, under whatever temporary name.
    std::filesystem::remove(Cropped());
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("cropped")) << entry.path();

    // A cancelled walk.
    m_progress = ProgressLog(1);
    EXPECT_EQ(CropOutcome::Failed, Crop("<svg><line/></svg>", "0,0,1,1").outcome);
    EXPECT_FALSE(std::filesystem::exists(Cropped()));
}

TEST(DrawingCropPath, TheExtensionGivesWayToTheSuffix)
{
    EXPECT_EQ(L"/a/plan_cropped.svg", CroppedDrawingPath(L"/a/plan.svg"));
    // The dot in the folder name must not be taken for the start of an extension, so the suffix
    // goes at the end of the path.
    EXPECT_EQ(L"/a.b/plan_cropped.svg", CroppedDrawingPath(L"/a.b/plan"));
    // Only the last extension is dropped, so ".v1" survives, and a backslash separates folders
    // just as a slash does.
    EXPECT_EQ(L"C:\\x.y\\plan.v1_cropped.svg", CroppedDrawingPath(L"C:\\x.y\\plan.v1.svg"));
}

TEST(DrawingCropRemoval, SubpathsAreCutWhereTheReaderStartsThem)
{
    struct Case {
        std::string data;
        std::vector<long long> indices;
        std::string expected;
    };
    // Indices count from 0, and those out of range, such as 7 and -1, are ignored. In the case
    // with m-0.5-.5 the pen goes 1,1 then 3,1, the second subpath starts at 13,11, and z returns
    // there from 14,12; the last move therefore lands on 12.5,10.5. Its extra pair 1 1 needs an
    // explicit l, because pairs after an absolute M would be read as absolute lines.
    const std::vector<Case> cases = {
        {"M0 0 L1 1 M2 2 l1 1 M5 5 Z", {}, "M0 0 L1 1 M2 2 l1 1 M5 5 Z"},
        {"M0 0 L1 1 M2 2 l1 1 M5 5 Z", {1}, "M0 0 L1 1 M5 5 Z"},
        {"M0 0 L1 1 M2 2 l1 1 M5 5 Z", {0, 1, 2}, ""},
        {"M0 0 L1 1 M2 2 l1 1 M5 5 Z", {7, -1}, "M0 0 L1 1 M2 2 l1 1 M5 5 Z"},
        // Text before the first move goes.
        {"junk M0 0 L1 1 M2 2", {1}, "M0 0 L1 1 "},
        // A relative move after a removed subpath becomes the absolute move to where
        // it started, with the pairs after it still relative lines.
        {"M0 0 L1 1 m2 2 l1 1", {0}, "M3,3 l1 1"},
        {"m1 1 2 0 m10 10 l1 1 z m-0.5-.5 1 1", {1}, "m1 1 2 0 M12.5,10.5 l1 1"},
        {"M0 0 h5 z m1e1,2 5,5", {0}, "M10,2 l5,5"},
        // A relative move with nothing removed before it stays as written.
        {"M0 0 L1 1 m2 2 l1 1 M9 9 L8 8", {2}, "M0 0 L1 1 m2 2 l1 1 "},
        // Numbered as the reader numbers them: a first subpath without a move
        // counts, a move letter inside a comment does not.
        {"L5 5 M50 50 L60 60 M1 1 L2 2", {1}, "L5 5 M1 1 L2 2"},
        {"L5 5 M50 50 L60 60 M1 1 L2 2", {0}, "M50 50 L60 60 M1 1 L2 2"},
        {"l5 5 m45 45 l10 10 m-49 -49 l1 1", {1}, "l5 5 M11,11 l1 1"},
        {"M0 0 L1 1 /* m */ M2 2 L3 3", {1}, "M0 0 L1 1 /* m */ "},
    };
    for (const Case& testCase : cases) {
        TiXmlElement path("path");
        // TinyXML tells attribute names apart by case, so the capital D shows that the path data
        // is found in either case and written back under the name it already had.
        path.SetAttribute("D", testCase.data);
        CDocumentXMLParser::RemovePathSubpaths(path, testCase.indices);
        EXPECT_EQ(testCase.expected, path.Attribute("D")) << testCase.data;
    }
    TiXmlElement line("line");
    CDocumentXMLParser::RemovePathSubpaths(line, {0});
    // An element without path data must not gain an empty attribute.
    EXPECT_EQ(nullptr, line.Attribute("d"));
}

TEST(DrawingCropRemoval, EachNodeOnceAndOnlyOfItsDocument)
{
    TiXmlDocument xml;
    xml.Parse(R"(<svg><g id="g"><line id="a"/></g><path id="p" d="M0 0 M1 1 M2 2"/><line id="b"/></svg>)");
    TiXmlElement* svg = xml.RootElement();
    TiXmlElement* group = svg->FirstChildElement("g");
    TiXmlElement* path = svg->FirstChildElement("path");
    TiXmlElement* inGroup = group->FirstChildElement("line");
    TiXmlDocument other;
    other.Parse("<x/>");
    // Both path entries number the subpaths of the original data: taking out 0 first and then
    // looking for 2 in the shortened path would leave M2 2 behind. The inner line is listed before
    // and after its group, and since a TinyXML parent deletes its children, the last entry points
    // to a node already gone and must not be followed. The foreign root, the null and the document
    // itself are skipped.
    const std::vector<TXMLRemoveInfo> removals = {
        {path, "0;", 1}, {inGroup, "", 1}, {group, "", 1}, {inGroup, "", 1}, {path, "2;", 1},
        {other.RootElement(), "", 1}, {nullptr, "", 1}, {&xml, "", 1},
    };
    CDocumentXMLParser::RemoveNodes(xml, removals);
    TiXmlPrinter printer;
    // Stream printing drops indentation and line breaks, so the result compares as one string.
    printer.SetStreamPrinting();
    xml.Accept(&printer);
    EXPECT_EQ(R"(<svg><path id="p" d="M1 1 " /><line id="b" /></svg>)", std::string(printer.CStr()));
    EXPECT_NE(nullptr, other.RootElement());
}

TEST(DrawingCropRemoval, ARemovalListHoldsEachNodeOnceAndWholeWins)
{
    TiXmlElement first("path");
    TiXmlElement second("path");
    RemovalList list;
    list.Add(&first, "2;");
    list.Add(&second, "1;");
    list.Add(&first, "0;2;");
    list.Add(nullptr, "");
    // An entry without indices means the whole node. It replaces the "1;" held for the second
    // path, and the "3;" that follows cannot narrow it again.
    list.Merge({{&second, "", 1}, {&second, "3;", 1}});
    ASSERT_EQ(2u, list.Items().size());
    // Items keep the order in which nodes were first added, and the null node added above takes no
    // place.
    EXPECT_EQ(&first, list.Items()[0].node);
    EXPECT_EQ("0;2;", list.Items()[0].subpaths);
    EXPECT_EQ(&second, list.Items()[1].node);
    EXPECT_EQ("", list.Items()[1].subpaths);
    list.Clear();
    EXPECT_TRUE(list.Items().empty());
}

TEST(CommonDocumentProcessor, CreatesNothingAndIsDeletedThroughItsBase)
{
    std::unique_ptr<CDocumentCreatorBase> base(CCommonDocumentProcessor::Create());
    ASSERT_NE(nullptr, base);
    // The cast pointer only borrows the object; the base pointer keeps ownership and deletes it at
    // the end of the test.
    auto* processor = static_cast<CCommonDocumentProcessor*>(base.get());
    std::vector<void*> groups;
    EXPECT_EQ(nullptr, processor->NewElementsGroup(groups));
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(0.0, processor->GetDrawingScale());
}

} // namespace
