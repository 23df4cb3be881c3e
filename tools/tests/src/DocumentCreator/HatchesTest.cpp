// Hatches and the polygon builder: cleaned loops, holes grouped with their outer
// loop, the clip, regularised pieces, pens, vector fills, and memos that stay in
// bounds whatever counts a boundary declares.
#include "DocumentCreatorFixture.h"

#include <cmath>

#include "Drawing/CACHatch.h"
#include "Drawing/CACPath.h"

using namespace korvex::test;

namespace {

// The corners run anticlockwise from the lower left, and the close repeats the first one, so a
// square gives five coordinates. The inside flag stands for the result of clipping, which these
// tests set by hand.
TACSubPath Square(double x, double y, double size, bool inside = true)
{
    TACSubPath loop;
    loop.inside = inside;
    loop.segments = {{TACPathSegment::EMove, x, y, 0, 0}, {TACPathSegment::ELine, x + size, y, 0, 0},
        {TACPathSegment::ELine, x + size, y + size, 0, 0}, {TACPathSegment::ELine, x, y + size, 0, 0},
        {TACPathSegment::EClose, x, y, 0, 0}};
    return loop;
}

// Builds hatches from bare loops and creates them in an undo step of their own. NewHatch allocates
// the hatch and its boundary against the document and leaves them there. Created hatches pile up
// in the project over a test, so counts include the earlier ones and back() is the newest.
class HatchTest : public DocumentCreatorTest {
protected:
    CACHatch& NewHatch(std::vector<TACSubPath> loops)
    {
        auto* hatch = new CACHatch(m_document);
        hatch->boundary = new CACPath(m_document);
        hatch->boundary->subpaths = std::move(loops);
        return *hatch;
    }
    int CreateHatch(CACHatch& hatch, const TACDrawAttributes& attributes)
    {
        // The start value -1 differs from the 0 expected on success, so a step whose body does not
        // run cannot pass for one. The lambda gives NoError whatever the creator answers, which
        // keeps the step itself from failing.
        int answer = -1;
        InUndoStep([&] {
            answer = m_creator.CreateHatchElement(TACTransformation{}, hatch, 1, 0, attributes, nullptr);
            return NoError;
        });
        return answer;
    }
    std::vector<const HostProject::ProjectElement*> Hatches() { return Elements(Host::HatchElement); }
};

TEST_F(HatchTest, RepeatedPointsAreDroppedAndTwoEqualPointsMakeNothing)
{
    TACSubPath loop = Square(0, 0, 1);
    // The extra point goes in right after the corner (1, 0) and lies 1e-9 away from it. Kept, it
    // would make six coordinates; five shows that near points count as equal, not just identical
    // ones.
    loop.segments.insert(loop.segments.begin() + 2, {TACPathSegment::ELine, 1 + 1e-9, 0, 0, 0});
    CACHatch& doubled = NewHatch({loop});
    EXPECT_EQ(CreateHatch(doubled, m_attributes), 0);
    ASSERT_EQ(Hatches().size(), 1u);
    EXPECT_EQ(Hatches()[0]->record.hatch.coordCount, 5);

    TACSubPath point;
    point.inside = true;
    point.segments = {{TACPathSegment::EMove, 3, 3, 0, 0}, {TACPathSegment::ELine, 3, 3, 0, 0}};
    CACHatch& single = NewHatch({point});
    // Once the repeated point is dropped a single point is left, which is no polygon. That answers
    // 0 like a success, and the number of hatches stays at 1.
    EXPECT_EQ(CreateHatch(single, m_attributes), 0);
    EXPECT_EQ(Hatches().size(), 1u);
}

TEST_F(HatchTest, HolesJoinTheirOuterLoopAndDisjointLoopsMakeTwoHatches)
{
    // The outer loop comes second on purpose. It must still become the first contour, with the
    // holes from (1, 1) and (5, 5) behind it, so grouping cannot rely on the order of the loops.
    CACHatch& holed = NewHatch({Square(1, 1, 1), Square(0, 0, 10), Square(5, 5, 2)});
    CreateHatch(holed, m_attributes);
    ASSERT_EQ(Hatches().size(), 1u);
    EXPECT_EQ(Hatches()[0]->record.hatch.contourCount, 3);
    EXPECT_EQ(Hatches()[0]->contours[0].front(), (Host::Coord{0, 0}));

    CACHatch& apart = NewHatch({Square(20, 0, 1), Square(30, 0, 1)});
    CreateHatch(apart, m_attributes);
    // One holed hatch from above and two separate squares make three.
    EXPECT_EQ(Hatches().size(), 3u);
}

TEST_F(HatchTest, LoopsOutsideTheClipAreLeftOut)
{
    CACHatch& outside = NewHatch({Square(0, 0, 1, false), Square(5, 0, 1, false)});
    CreateHatch(outside, m_attributes);
    EXPECT_TRUE(Hatches().empty());

    // The hole is flagged as outside while its outer loop is not, so the hatch is made with its
    // outer contour alone.
    CACHatch& partly = NewHatch({Square(0, 0, 10), Square(2, 2, 1, false)});
    CreateHatch(partly, m_attributes);
    ASSERT_EQ(Hatches().size(), 1u);
    EXPECT_EQ(Hatches()[0]->record.hatch.contourCount, 1);
}

TEST_F(HatchTest, AnIrregularHatchBecomesOneHatchPerPiece)
{
    Project().Drawing().forcedIrregular = 1;
    // One scripted answer holding two triangles. The forced irregularity makes the host refuse the
    // square, and these pieces then replace it, so the shape of the square does not show in the
    // result. Each triangle repeats its first point, hence four coordinates.
    Project().Drawing().scriptedPieces = {{{{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {{2, 2}, {3, 2}, {2, 3}, {2, 2}}}};
    CACHatch& hatch = NewHatch({Square(0, 0, 3)});
    CreateHatch(hatch, m_attributes);
    ASSERT_EQ(Hatches().size(), 2u);
    EXPECT_EQ(Hatches()[1]->contours[0][0], (Host::Coord{2, 2}));
    EXPECT_EQ(Hatches()[1]->record.hatch.coordCount, 4);
    // The pieces belong to the caller, and this call is how they are released.
    EXPECT_THAT(DrawingCalls(), testing::Contains("DRPL"));
}

TEST_F(HatchTest, PaleColoursTakePen82AndOthersTheNearestPen)
{
    const std::tuple<int, int, int, Int16> cases[] = {{250, 250, 250, 82}, {0, 0, 255, 4}, {255, 0, 0, 2}};
    for (const auto& [r, g, b, pen] : cases) {
        CACHatch& hatch = NewHatch({Square(0, 0, 1)});
        hatch.fillRed = r;
        hatch.fillGreen = g;
        hatch.fillBlue = b;
        CreateHatch(hatch, m_attributes);
        // The pens come from the fill colour alone; the background pen is 121 in every case.
        EXPECT_EQ(Hatches().back()->record.hatch.fillPen, pen) << r << " " << g << " " << b;
        EXPECT_EQ(Hatches().back()->record.hatch.backgroundPen, 121);
    }
}

TEST_F(HatchTest, WithoutPatternLinesTheLastSolidFillIsUsed)
{
    // The order gives the indices: "Solid B" is added third, and the answer 3 is its index. The
    // first solid fill would give 2 and the last fill of any kind 4, so the test tells these
    // choices apart.
    for (const char* name : {"Vector", "Solid A", "Solid B", "Empty"}) {
        HostProject::ProjectAttribute fill;
        fill.record.header.type = Host::FillAttribute;
        fill.record.fill.kind = std::string(name).starts_with("Solid") ? 2 : 0;
        fill.name = GS::UniString::FromUtf8(name);
        Project().AddAttribute(fill);
    }
    EXPECT_EQ(CACDocumentCreator::FindSolidFill(), 3);
}

HatchPatternLine PatternLine(double angle, double baseX, double baseY, double offsetX, double offsetY,
    std::vector<double> dashes)
{
    // Values in braces are evaluated from left to right, so the dash count is read before the
    // vector is moved away. A call with parentheses would not promise that order.
    return {angle, baseX, baseY, offsetX, offsetY, static_cast<int32_t>(dashes.size()), std::move(dashes)};
}

TEST_F(HatchTest, APatternBecomesAVectorFillNamedAfterItsScale)
{
    CACHatch& hatch = NewHatch({Square(0, 0, 1)});
    hatch.patternName = L"ANSI31";
    hatch.patternScale = 2.0;
    hatch.patternLines = {PatternLine(45, 0, 0, 0, 3.175, {}), PatternLine(0, 1, 1, 0, 2, {-1.0, 2.0, 0.0})};
    CreateHatch(hatch, m_attributes);
    const Int16 index = Project().FindAttributeByName(Host::FillAttribute, GS::UniString::FromUtf8("ANSI31 2"));
    // Stops the test when no fill of that name was found, since the index is looked up and the
    // result dereferenced next.
    ASSERT_GT(index, 0);
    const HostProject::ProjectAttribute& fill = *Project().FindAttribute(Host::FillAttribute, index);
    EXPECT_EQ(fill.record.header.flags, 5);
    EXPECT_DOUBLE_EQ(fill.record.fill.spacingX, 2.0);
    ASSERT_EQ(fill.fillLines.size(), 2u);
    // The second line starts with a gap: turned around, its dashes reversed.
    EXPECT_NEAR(fill.fillLines[1].direction, M_PI, 1e-12);
    EXPECT_DOUBLE_EQ(fill.fillLines[1].offsetX, 0.5);
    ASSERT_EQ(fill.fillLines[1].partCount, 3);
    // The dashes -1, 2, 0 are read backwards, so the zero dash comes first. It is stored as 1e-15
    // instead of 0 and divided by the scale of 2; the gap of -1 comes last as 1 / 2 = 0.5.
    // partOffset is where this line's lengths begin in the shared list.
    EXPECT_DOUBLE_EQ(fill.lineLengths[fill.fillLines[1].partOffset], 1e-15 / 2.0);
    EXPECT_DOUBLE_EQ(fill.lineLengths[fill.fillLines[1].partOffset + 2], 0.5);
    EXPECT_EQ(Hatches()[0]->record.hatch.fill, index);
    EXPECT_THAT(DebugLines("The vectorial fill \"Training Vector\" was created successfully!"), testing::SizeIs(1));

    // The same pattern again changes the fill it made.
    CreateHatch(hatch, m_attributes);
    EXPECT_EQ(Project().Catalogue().CallsStartingWith("ACAPI_Attribute_Modify 4").size(), 1u);
    // Both hatches point to the same index: the second run finds the fill by its name and modifies
    // it, so repeated patterns do not add fills.
    EXPECT_EQ(Hatches()[1]->record.hatch.fill, index);
}

TEST_F(HatchTest, APatternScaleOfZeroCountsAsOne)
{
    CACHatch& hatch = NewHatch({Square(0, 0, 1)});
    hatch.patternName = L"DOTS";
    hatch.patternScale = 0.0;
    hatch.patternLines = {PatternLine(0, 2, 0, 0, 1, {0.0, -1.0})};
    CreateHatch(hatch, m_attributes);
    // The name has no scale behind it, unlike "ANSI31 2" above. Lengths are divided by the scale,
    // so a zero taken literally would give infinities or NaN, which the checks below rule out.
    const Int16 index = Project().FindAttributeByName(Host::FillAttribute, GS::UniString::FromUtf8("DOTS"));
    ASSERT_GT(index, 0);
    const HostProject::ProjectAttribute& fill = *Project().FindAttribute(Host::FillAttribute, index);
    for (const double length : fill.lineLengths)
        EXPECT_TRUE(std::isfinite(length));
    EXPECT_TRUE(std::isfinite(fill.fillLines[0].frequency));
    EXPECT_TRUE(std::isfinite(fill.record.fill.spacingX));
}

// The declared counts come from the file; the memo follows the segments.
TEST_F(HatchTest, DeclaredCountsBelowOrAboveTheSegmentsStayInBounds)
{
    // A declared count and whether a polyline is still expected from it. The number of segments is
    // the same in every case.
    struct Case {
        const char* name;
        int32_t declared;
        bool created;
    };
    const Case cases[] = {{"one declared", 1, false}, {"three declared", 3, true}, {"one short", 11, true}, {"exactly declared", 12, true},
        {"a hundred declared", 100, true}};
    for (const Case& c : cases) {
        PolygonBoundary boundary;
        boundary.loops = {Square(0, 0, 1), Square(2, 0, 1)};
        // A move inside the second loop starts a third contour.
        boundary.loops[1].segments.push_back({TACPathSegment::EMove, 5, 5, 0, 0});
        // Two squares of five segments plus this move and line make 12, the one declared count for
        // which the polygon counts as whole.
        boundary.loops[1].segments.push_back({TACPathSegment::ELine, 6, 5, 0, 0});
        boundary.declaredCoordinates = c.declared;
        API_Element record{};
        record.header.type = Host::PolylineElement;
        const std::size_t before = Elements(Host::PolylineElement).size();
        bool whole = false;
        InUndoStep([&] {
            API_ElementMemo memo{};
            int32_t coordinates = 0, arcs = 0;
            // The creator writes the counts through these pointers into the record, which
            // therefore has to outlive the call. The coordinates answer repeats the declared
            // count, while the record gets the 12 that the segments hold.
            whole = m_creator.CreatePolygonElement(TACTransformation{}, boundary, record,
                {&record.polyline.coordCount, &record.polyline.contourCount, &record.polyline.arcCount}, memo,
                coordinates, arcs, m_attributes, nullptr);
            EXPECT_EQ(coordinates, c.declared) << c.name;
            // The memo is the caller's to release, also in the case where no polyline was made.
            Host_DisposeMemo(&memo);
            return NoError;
        });
        EXPECT_EQ(whole, c.declared == 12) << c.name;
        EXPECT_EQ(Elements(Host::PolylineElement).size(), before + (c.created ? 1 : 0)) << c.name;
        if (c.created) {
            const HostProject::ProjectElement& made = *Elements(Host::PolylineElement).back();
            EXPECT_EQ(made.record.polyline.coordCount, 12) << c.name;
            EXPECT_EQ(made.record.polyline.contourCount, 3) << c.name;
        }
    }
}

TEST_F(HatchTest, AnIslandThatTouchesItsOuterLoopStillCounts)
{
    // The small square shares the corner (0, 0) and parts of two edges with the outer one. Points
    // on the border must count as inside, or it would become a hatch of its own.
    CACHatch& hatch = NewHatch({Square(0, 0, 10), Square(0, 0, 1)});
    CreateHatch(hatch, m_attributes);
    ASSERT_EQ(Hatches().size(), 1u);
    EXPECT_EQ(Hatches()[0]->record.hatch.contourCount, 2);
}

} // namespace
