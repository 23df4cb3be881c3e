// The primitives as host elements: lines, polylines, paths (whole, split or
// refused), texts, multileaders, dimensions and pictures.
#include "DocumentCreatorFixture.h"

#include <filesystem>
#include <fstream>

#include "Drawing/CACDimension.h"
#include "Drawing/CACMultiLeader.h"
#include "Drawing/CACPath.h"
#include "Drawing/CACText.h"
#include "Platform/TextMeasurement.h"
#include "support/TempDir.h"

using namespace korvex::test;

namespace {

// The first point becomes a move and the others lines; closing adds a segment that repeats the
// first point, so three points closed give four segments. A closed loop needs at least one point,
// because the close reads points.begin(). Each loop starts out marked as inside the clip.
TACSubPath Loop(std::initializer_list<std::pair<double, double>> points, bool closed = true)
{
    TACSubPath loop;
    loop.inside = true;
    int32_t kind = TACPathSegment::EMove;
    for (const auto& [x, y] : points) {
        loop.segments.push_back({kind, x, y, 0.0, 0.0});
        kind = TACPathSegment::ELine;
    }
    if (closed)
        loop.segments.push_back({TACPathSegment::EClose, points.begin()->first, points.begin()->second, 0.0, 0.0});
    return loop;
}

// The path is allocated against the document and is not deleted here; the caller gets a reference
// for further settings. It is not put into document.elements, so a test that places the whole
// document has to add it there itself.
CACPath& AddPath(CACDocument& document, std::vector<TACSubPath> loops, int32_t endMarks = 0)
{
    auto* path = new CACPath(document);
    path->endMarks = endMarks;
    path->subpaths = std::move(loops);
    // The count runs over path->subpaths because loops has been moved from by now. Segments of
    // kind 0 are not counted.
    for (const TACSubPath& loop : path->subpaths)
        for (const TACPathSegment& segment : loop.segments)
            path->segmentCount += segment.kind != 0 ? 1 : 0;
    return *path;
}

TEST_F(DocumentCreatorTest, ALineTakesThePenLineTypeAndWidthOfItsAttributes)
{
    TACDrawAttributes attributes;
    attributes.pen = 2;
    attributes.lineType = 5;
    attributes.lineWidth = 0.35;
    // Both points lie at height 7, yet the end is compared as the plain pair (3, 4): the host line
    // is flat and the z value is dropped.
    InUndoStep([&] { return m_creator.CreateLineElement({0, 0, 7}, {3, 4, 7}, 3, 1, attributes, nullptr); });
    ASSERT_EQ(Elements(Host::LineElement).size(), 1u);
    const API_Element& line = Elements(Host::LineElement)[0]->record;
    EXPECT_EQ(line.header.layer, 3);
    EXPECT_EQ(line.header.story, 1);
    EXPECT_EQ(line.drawing.pen, 2);
    // The attributes name one pen, and the line carries it in both of its pen fields.
    EXPECT_EQ(line.drawing.secondPen, 2);
    EXPECT_EQ(line.drawing.lineType, 5);
    EXPECT_DOUBLE_EQ(line.drawing.lineWidth, 0.35);
    EXPECT_EQ(line.line.end, (Host::Coord{3, 4}));
}

TEST_F(DocumentCreatorTest, APolylineOfOnePointCreatesNothing)
{
    InUndoStep([&] {
        // A single point answers 0, just like the valid polyline after it, so the return value
        // does not tell the two apart. The proof that nothing was made is that one element exists
        // after both calls.
        EXPECT_EQ(m_creator.CreatePolylineElement(m_document, {{1, 1, 0}}, 1, 0, m_attributes, nullptr), 0);
        EXPECT_EQ(m_creator.CreatePolylineElement(m_document, {{1, 1, 0}, {2, 1, 0}, {2, 3, 0}}, 1, 0, m_attributes, nullptr), 0);
        return NoError;
    });
    ASSERT_EQ(Elements(Host::PolylineElement).size(), 1u);
    const HostProject::ProjectElement& polyline = *Elements(Host::PolylineElement)[0];
    EXPECT_EQ(polyline.record.polyline.coordCount, 3);
    EXPECT_EQ(polyline.contours[0], (std::vector<Host::Coord>{{1, 1}, {2, 1}, {2, 3}}));
    // Slot 0 holds the highest vertex id, 3, and the ids of the three points follow from slot 1.
    // The list is therefore one longer than the number of points.
    EXPECT_EQ(polyline.drawingContent.vertexIds, (std::vector<Int32>{3, 1, 2, 3}));
}

TEST_F(DocumentCreatorTest, APathWithArcsAndAnEndArrowIsOnePolyline)
{
    // The loop stays open so that the arc can be appended as its last segment, going on from (4,
    // 0) to (4, 4) with a quarter turn in radians as its last value.
    TACSubPath loop = Loop({{0, 0}, {4, 0}}, false);
    loop.segments.push_back({TACPathSegment::EEllipticArc, 4, 4, 0, 1.5707963267948966});
    CACPath& path = AddPath(m_document, {loop}, 2);
    // AddPath counts segments but not arcs, so the arc count has to be set by hand to match the
    // one arc segment.
    path.arcCount = 1;
    Project().SetDrawingScale(50.0);
    InUndoStep([&] {
        EXPECT_EQ(m_creator.CreatePathElement(TACTransformation{}, path, 1, 0, m_attributes, nullptr), 0);
        return NoError;
    });
    ASSERT_EQ(Elements(Host::PolylineElement).size(), 1u);
    const HostProject::ProjectElement& polyline = *Elements(Host::PolylineElement)[0];
    // End marks of 2 ask for an arrow at the end alone; the beginning must stay bare.
    EXPECT_TRUE(polyline.record.polyline.endArrow);
    EXPECT_FALSE(polyline.record.polyline.beginArrow);
    EXPECT_EQ(polyline.record.polyline.arrowType, 6);
    EXPECT_DOUBLE_EQ(polyline.record.polyline.arrowSize, 0.2);
    ASSERT_EQ(polyline.arcs.size(), 1u);
    // Arc ends are vertex numbers counted from 1. The points are (0, 0), (4, 0) and (4, 4), so the
    // arc joins vertex 2 to vertex 3.
    EXPECT_EQ(polyline.arcs[0].begin, 2);
    EXPECT_EQ(polyline.arcs[0].end, 3);
}

TEST_F(DocumentCreatorTest, ARefusedPathOfOneLoopAnswersNotWholeAndCreatesNothing)
{
    CACPath& path = AddPath(m_document, {Loop({{1, 1}}, false)});
    InUndoStep([&] {
        EXPECT_EQ(m_creator.CreatePathElement(TACTransformation{}, path, 1, 0, m_attributes, nullptr), -7003);
        return NoError;
    });
    EXPECT_TRUE(Project().Elements().empty());
    // No drawing call is recorded at all, which shows that a path of a single move is turned down
    // before the host is asked to create anything.
    EXPECT_TRUE(DrawingCalls().empty());
}

TEST_F(DocumentCreatorTest, ARefusedPathOfTwoLoopsIsCreatedLoopByLoopWithoutArrows)
{
    CACPath& path = AddPath(m_document, {Loop({{0, 0}, {1, 0}, {1, 1}}), Loop({{5, 5}, {6, 5}, {6, 6}})}, 2);
    // The number is taken after AddPath, so the path under test is already in it. Any growth found
    // later would come from helper elements left behind while the loops were created one by one.
    const std::size_t owned = m_document.ownedElements.size();
    // Two failures are needed to reach the loop-by-loop way: the host calls the whole path
    // irregular, and the regularising call that should rescue it fails too. The forced refusal is
    // used up by the whole path, so the two single loops go through.
    Project().Drawing().forcedIrregular = 1;
    Project().Environment().failingCalls.insert("REPO");
    InUndoStep([&] {
        // The answer is still -7003 although both loops end up in the project: it says that the
        // path was not made as a whole, not that nothing was made.
        EXPECT_EQ(m_creator.CreatePathElement(TACTransformation{}, path, 1, 0, m_attributes, nullptr), -7003);
        return NoError;
    });
    const auto polylines = Elements(Host::PolylineElement);
    ASSERT_EQ(polylines.size(), 2u);
    for (const auto* polyline : polylines) {
        // The path asks for an end arrow through its end marks of 2, but a loop made on its own
        // must not show it. Each loop has three points and the closing one, hence four
        // coordinates.
        EXPECT_FALSE(polyline->record.polyline.endArrow);
        EXPECT_EQ(polyline->record.polyline.coordCount, 4);
    }
    EXPECT_EQ(m_document.ownedElements.size(), owned);
    EXPECT_EQ(Host().Record().Beeps(), 1);
    EXPECT_THAT(DebugLines("ACAPI_Element_Create (mesh) regularize: APIERR_GENERAL"), testing::SizeIs(1));
}

TEST_F(DocumentCreatorTest, APathPartlyCutAwayByTheClipBoxCreatesEachLoopInsideOnce)
{
    CACPath& path = AddPath(m_document, {Loop({{0, 0}, {1, 0}, {1, 1}}), Loop({{50, 50}, {51, 50}, {51, 51}})});
    // Placing works on the document's element list, which AddPath leaves alone; without this line
    // there would be nothing to place.
    m_document.elements.push_back(&path);
    TACBoundingBox clip;
    // The box runs from -5 to 5 in x and y. The first loop lies between 0 and 1 and the second
    // between 50 and 51. Loop marks both as inside, so the single polyline expected below has to
    // come from testing against this box.
    clip.AddPoint({-5, -5, -1}, 0.0);
    clip.AddPoint({5, 5, 1}, 0.0);

    EXPECT_EQ(Place(m_document, false, clip), NoError);
    const auto polylines = Elements(Host::PolylineElement);
    ASSERT_EQ(polylines.size(), 1u) << "the loop inside, once; the loop outside, not at all";
    ASSERT_FALSE(polylines[0]->contours.empty());
    EXPECT_EQ(polylines[0]->contours[0].front(), (Host::Coord{0, 0}));
}

// One input with its expected treatment: raised stands for both the shifted y coordinate and the
// changed anchor, which have to go together.
struct TextCase {
    const char* name;
    std::wstring text;
    bool raised;
};

TEST_F(DocumentCreatorTest, ShortNumbersAreRaisedAndAnchoredOnTheirBaseLine)
{
    const TextCase cases[] = {
        {"a two-digit number", L"12", true},
        {"a three-digit number is long enough", L"123", false},
        {"letters are no number", L"ab", false},
        {"zero reads as no number", L"0", false},
    };
    TACDrawAttributes attributes;
    attributes.fontSize = 2.5;
    for (const TextCase& c : cases) {
        CACText& text = *new CACText(m_document);
        text.anchor = 7;
        InUndoStep([&] {
            return m_creator.CreateTextElement(text, c.text, {10, 20, 0}, 2.5, TACTransformation{}, 2.0, 0.0, 1, 0,
                attributes, nullptr);
        });
        // Texts of earlier cases stay in the project, so back() is what picks the one just made.
        const API_Element& record = Elements(Host::TextElement).back()->record;
        EXPECT_EQ(Elements(Host::TextElement).back()->drawingContent.text, CUtils::WstringToStringUTF8(c.text)) << c.name;
        // A raised text moves up by 2.5 * 0.352777 * 2.0 = 1.763885, from 20 to 21.763885; the
        // others stay at 20 exactly.
        EXPECT_DOUBLE_EQ(record.text.location.y, c.raised ? 20 + 2.5 * 0.352777 * 2.0 : 20.0) << c.name;
        // Anchor 7 in the document becomes 6 in the host, one less. A raised number gets 3
        // instead, whatever the document asked for here.
        EXPECT_EQ(record.textStyle.anchor, c.raised ? 3 : 6) << c.name;
        EXPECT_DOUBLE_EQ(record.text.height, 2.5 * 1000.0 / 100.0) << c.name;
    }
}

TEST_F(DocumentCreatorTest, TextWidthsFollowTheirSecondAlignmentPoint)
{
    CACText& text = *new CACText(m_document);
    text.anchor = 1;
    text.useAlignPoint = true;
    // The second point has the same x as the insertion point (0, 0), so there is no width to wrap
    // to and the text must not break. The y distance of 5 is the same in both halves of the test
    // and so plays no part.
    text.alignPoint = {0, 5, 0};
    TACDrawAttributes attributes;
    attributes.fontSize = 2.0;
    const std::wstring longText = L"twenty\u00A0characters\u00A0ok";
    ASSERT_EQ(longText.size(), 20u);
    InUndoStep([&] {
        return m_creator.CreateTextElement(text, longText, {0, 0, 0}, 2.0, TACTransformation{}, 1.0, 0.0, 1, 0,
            attributes, nullptr);
    });
    EXPECT_TRUE(Elements(Host::TextElement).back()->record.textStyle.nonBreaking);

    // Now the points are 3 apart in x, which gives a width of 3 * 10 * 1.04 = 31.2 and lets the
    // text break.
    text.alignPoint = {3, 5, 0};
    InUndoStep([&] {
        return m_creator.CreateTextElement(text, longText, {0, 0, 0}, 2.0, TACTransformation{}, 1.0, 0.0, 1, 0,
            attributes, nullptr);
    });
    const API_Element& measured = Elements(Host::TextElement).back()->record;
    EXPECT_FALSE(measured.textStyle.nonBreaking);
    EXPECT_DOUBLE_EQ(measured.text.width, 3 * 10.0 * 1.04);
}

TEST_F(DocumentCreatorTest, FontsAreFoundByNameElseTakenFromTheTextDefaults)
{
    // An unknown name of ordinary length gives 2, the same index as Courier New. An empty name and
    // one of 40 characters both give 0, so neither ends up with the font that the unknown name
    // gets.
    const std::pair<std::string, Int16> cases[] = {{"Courier New", 2}, {"Arial", 1}, {"No Such Font", 2}, {"", 0},
        {std::string(40, 'x'), 0}};
    for (const auto& [family, font] : cases) {
        CACText& text = *new CACText(m_document);
        text.fontFamily = family;
        InUndoStep([&] {
            return m_creator.CreateTextElement(text, L"x", {0, 0, 0}, 1.0, TACTransformation{}, 1.0, 0.0, 1, 0,
                m_attributes, nullptr);
        });
        EXPECT_EQ(Elements(Host::TextElement).back()->record.textStyle.font, font) << family;
    }
}

TEST_F(DocumentCreatorTest, AMultileaderBreaksItsTextIntoParagraphs)
{
    CACMultiLeader& leader = *new CACMultiLeader(m_document);
    leader.leaderPoints = {{0, 0, 0}, {5, 1, 0}};
    TACDrawAttributes attributes;
    attributes.pen = 2;
    InUndoStep([&] {
        // The doubled backslash puts a literal \P into the text, which is the paragraph break. It
        // turns into one space in the label, so "first" takes positions 0 to 4, the space 5, and
        // the second paragraph starts at 6 with a length of 6.
        return m_creator.CreateMultiLeaderElement(leader, L"first\\Psecond", {1, 1, 0}, 2.0, TACTransformation{}, 1.0,
            0.0, 1, 0, attributes, nullptr);
    });
    ASSERT_EQ(Elements(Host::LabelElement).size(), 1u);
    const HostProject::ProjectElement& label = *Elements(Host::LabelElement)[0];
    EXPECT_EQ(label.drawingContent.text, "first second");
    ASSERT_EQ(label.drawingContent.paragraphs.size(), 2u);
    EXPECT_EQ(label.drawingContent.paragraphs[1].from, 6);
    EXPECT_EQ(label.drawingContent.paragraphs[1].range, 6);
    EXPECT_EQ(label.drawingContent.paragraphs[0].runPen, 2);
    EXPECT_TRUE(label.record.label.text.multiStyle);
    EXPECT_EQ(label.record.label.text.paragraphCount, 2);
    // The leader is turned round: the label's first point is the last leader point, next to the
    // text, and its second point is the first leader point.
    EXPECT_EQ(label.record.label.firstPoint, (Host::Coord{5, 1}));
    EXPECT_EQ(label.record.label.secondPoint, (Host::Coord{0, 0}));
}

TEST_F(DocumentCreatorTest, AnEmptyMultileaderTextMovesNothing)
{
    CACMultiLeader& leader = *new CACMultiLeader(m_document);
    leader.leaderPoints = {{0, 0, 0}, {5, 1, 0}};
    InUndoStep([&] {
        return m_creator.CreateMultiLeaderElement(leader, L"", {1, 1, 0}, 2.0, TACTransformation{}, 1.0, 0.0, 1, 0,
            m_attributes, nullptr);
    });
    ASSERT_EQ(Elements(Host::LabelElement).size(), 1u);
    const Host::LabelData& label = Elements(Host::LabelElement)[0]->record.label;
    // With no text the label stays at the last leader point (5, 1) and ignores the text position
    // (1, 1) that was passed in. One paragraph is still made, so the paragraph list is not empty.
    EXPECT_EQ(label.textPoint, (Host::Coord{5, 1}));
    EXPECT_EQ(Elements(Host::LabelElement)[0]->drawingContent.paragraphs.size(), 1u);
}

TEST_F(DocumentCreatorTest, DimensionsAreLinearOrAngularAndRadialOnesAreLeftOut)
{
    CACDimension& linear = *new CACDimension(m_document);
    linear.definitionPoints = {{0, 0, 0}, {4, 0, 0}};
    linear.kind = CACDimension::EHorizontal;
    linear.textHeight = 25.0;
    linear.extensionLineOffset = -1.0;
    CACDimension& angular = *new CACDimension(m_document);
    angular.kind = CACDimension::EAngular;
    angular.definitionPoints = {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    // The radial dimension has no definition points and still answers NoError. A caller cannot see
    // from the answer that it was left out; the element counts below show it.
    CACDimension& radial = *new CACDimension(m_document);
    radial.kind = CACDimension::ERadial;
    InUndoStep([&] {
        EXPECT_EQ(m_creator.CreateDimensionElement(TACTransformation{}, linear, 1, 0, m_attributes, nullptr), NoError);
        EXPECT_EQ(m_creator.CreateDimensionElement(TACTransformation{}, angular, 1, 0, m_attributes, nullptr), NoError);
        EXPECT_EQ(m_creator.CreateDimensionElement(TACTransformation{}, radial, 1, 0, m_attributes, nullptr), NoError);
        return NoError;
    });
    ASSERT_EQ(Elements(Host::DimensionElement).size(), 1u);
    const HostProject::ProjectElement& dimension = *Elements(Host::DimensionElement)[0];
    EXPECT_EQ(dimension.record.dimension.orientation, 1);
    EXPECT_EQ(dimension.record.dimension.markerPen, 46);
    EXPECT_DOUBLE_EQ(dimension.record.dimension.witnessLength, 1.25);
    // The text height of 25 arrives as 2.5, a tenth of it.
    EXPECT_DOUBLE_EQ(dimension.record.dimension.textSize, 2.5);
    ASSERT_EQ(dimension.drawingContent.dimensionPoints.size(), 2u);
    EXPECT_EQ(dimension.drawingContent.dimensionPoints[1].measured, (Host::Coord{4, 0}));
    // Measured and position are separate: the measured point stays on the definition point (4, 0),
    // while the position lies 4 below it.
    EXPECT_EQ(dimension.drawingContent.dimensionPoints[1].position, (Host::Coord{4, -4}));
    ASSERT_EQ(Elements(Host::AngleDimensionElement).size(), 1u);
    const Host::AngleDimensionData& angle = Elements(Host::AngleDimensionElement)[0]->record.angleDimension;
    EXPECT_TRUE(angle.hasPoints);
    // The fourth definition point, (0, 2), is the end of the second leg.
    EXPECT_EQ(angle.secondEnd, (Host::Coord{0, 2}));
    EXPECT_DOUBLE_EQ(angle.firstBaseShare, 0.2);
    EXPECT_DOUBLE_EQ(angle.secondEndShare, 1.0);
    EXPECT_TRUE(Elements(Host::RadialDimensionElement).empty());
}

TEST_F(DocumentCreatorTest, ALongCzechDimensionTextIsCutToItsFieldOnACharacter)
{
    CACDimension& dimension = *new CACDimension(m_document);
    dimension.definitionPoints = {{0, 0, 0}, {4, 0, 0}};
    // In UTF-8 this letter takes two bytes. The 63 letters that remain make 126 bytes, and a cut
    // at an odd byte would leave half a letter that could not be read back.
    dimension.text = std::wstring(70, L'ř');
    InUndoStep([&] { return m_creator.CreateDimensionElement(TACTransformation{}, dimension, 1, 0, m_attributes, nullptr); });
    ASSERT_EQ(Elements(Host::DimensionElement).size(), 1u);
    const Host::DimensionData& data = Elements(Host::DimensionElement)[0]->record.dimension;
    EXPECT_TRUE(data.customText);
    EXPECT_EQ(GS::UniString(data.text).ToWide(), std::wstring(63, L'ř'));
}

TEST_F(DocumentCreatorTest, ADimensionTheHostRefusesIsLeftOutWithoutAnError)
{
    // The key ends in the element type's number, so creation fails for dimensions alone and not
    // for other elements. The host's refusal must not reach the caller, because NoError is
    // expected below.
    Project().Environment().failingCalls.insert("ACAPI_Element_Create " + std::to_string(Host::DimensionElement));
    CACDimension& dimension = *new CACDimension(m_document);
    dimension.definitionPoints = {{0, 0, 0}, {4, 0, 0}};
    InUndoStep([&] {
        EXPECT_EQ(m_creator.CreateDimensionElement(TACTransformation{}, dimension, 1, 0, m_attributes, nullptr),
            NoError);
        return NoError;
    });
    EXPECT_TRUE(Elements(Host::DimensionElement).empty());
}

TEST_F(DocumentCreatorTest, PicturesCarryTheirFileInTheFormatOfTheirName)
{
    TempDir folder;
    const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0,
        4, 0, 0, 0, 3, 8, 2, 0, 0, 0};
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 3, 0, 4, 1, 1, 0x11, 0};
    const std::filesystem::path pngFile = folder.Path() / "map.png";
    const std::filesystem::path jpegFile = folder.Path() / "photo.jpg";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the creator reads it. Binary mode matters: on Windows text mode would turn each 0x0A
    // into two bytes, and the size compared with sizeof png would no longer agree.
    std::ofstream(pngFile, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    std::ofstream(jpegFile, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), sizeof jpeg);
    InUndoStep([&] {
        EXPECT_EQ(m_creator.CreatePictureElement({2, 2, 0}, {}, 4, 2, 0.5, pngFile.wstring(), 1, 0, nullptr), NoError);
        EXPECT_EQ(m_creator.CreatePictureElement({2, 2, 0}, {}, 4, 2, 0.5, jpegFile.wstring(), 1, 0, nullptr), NoError);
        // A file that does not exist is the one case here that answers an error. It leaves no
        // picture and no file size line in the debug output, hence two of each below.
        EXPECT_EQ(m_creator.CreatePictureElement({2, 2, 0}, {}, 4, 2, 0.5, (folder.Path() / "gone.png").wstring(), 1, 0,
                      nullptr),
            APIERR_BADID);
        return NoError;
    });
    const auto pictures = Elements(Host::PictureElement);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0]->record.picture.format, 5);
    EXPECT_TRUE(pictures[0]->record.picture.transparent);
    EXPECT_EQ(pictures[1]->record.picture.format, 4);
    EXPECT_EQ(pictures[0]->drawingContent.picture.size(), sizeof png);
    // The point (2, 2) is the centre of the picture: 4 wide and 2 high gives x from 2 - 2 to 2 + 2
    // and y from 2 - 1 to 2 + 1.
    EXPECT_EQ(pictures[0]->record.frame.frameLow, (Host::Coord{0, 1}));
    EXPECT_EQ(pictures[0]->record.frame.frameHigh, (Host::Coord{4, 3}));
    EXPECT_DOUBLE_EQ(pictures[0]->record.picture.extra, 0.5);
    EXPECT_THAT(DebugLines("Tiff file size: "), testing::SizeIs(2));
}

} // namespace

namespace {

TEST(TextMeasurement, CharactersAreSixTenthsOfTheWholeFontHeight)
{
    TextMeasurer measurer;
    EXPECT_DOUBLE_EQ(measurer.Measure(L"abcde", "Arial", 2.0), 6.0);
    // The height is cut to a whole number before measuring: 2.9 counts as 2, so five characters
    // give 5 * 0.6 * 2 = 6.0 as above.
    EXPECT_DOUBLE_EQ(measurer.Measure(L"abcde", "Arial", 2.9), 6.0);
    EXPECT_DOUBLE_EQ(measurer.Measure(L"", "Arial", 2.0), 0.0);
    // The count depends on the calls before it. Asking for Arial at 2.0 once more leaves it at 2,
    // so a font measured earlier is used again.
    EXPECT_EQ(measurer.FontCount(), 2u);
    measurer.Measure(L"x", "Arial", 2.0);
    EXPECT_EQ(measurer.FontCount(), 2u);
}

TEST_F(DocumentCreatorTest, ANarrowMultileaderIsWidenedToItsLongestMeasuredLine)
{
    CACMultiLeader& leader = *new CACMultiLeader(m_document);
    // The leader spans just 0.5 in x, which is too narrow for the text, so the measured width
    // decides.
    leader.leaderPoints = {{0, 0, 0}, {0.5, 1, 0}};
    leader.fontFamily = "Arial";
    InUndoStep([&] {
        return m_creator.CreateMultiLeaderElement(leader, L"abc\ndefgh", {1, 1, 0}, 2.0, TACTransformation{}, 1.0, 0.0,
            1, 0, m_attributes, nullptr);
    });
    ASSERT_EQ(Elements(Host::LabelElement).size(), 1u);
    const Host::LabelData& label = Elements(Host::LabelElement)[0]->record.label;
    // The longest line is "defgh" with five characters: 5 * 0.6 * 2 = 6, times 1.32 gives 7.92.
    // The line feed separates lines here; counting the text as one line would give a larger width.
    EXPECT_DOUBLE_EQ(label.text.width, 5 * 0.6 * 2 * 1.32);
    EXPECT_EQ(label.text.font, 1);
    EXPECT_EQ(label.textPoint, (Host::Coord{1, 1}));
}

} // namespace
