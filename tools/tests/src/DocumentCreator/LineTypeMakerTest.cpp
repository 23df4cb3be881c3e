// Host line types of drawing line types: the own symbol line types, scaled
// copies, dashed and symbol line types from DXF patterns, and the item limit.
#include "DocumentCreatorFixture.h"

#include "DocumentCreator/OwnLineTypes.h"
#include "Drawing/TACLineTypeDef.h"

using namespace korvex::test;

namespace {

TACLineTypeDef Pattern(std::vector<double> dashes)
{
    TACLineTypeDef pattern;
    pattern.dashes = std::move(dashes);
    return pattern;
}

class LineTypeTest : public DocumentCreatorTest {
protected:
    const HostProject::ProjectAttribute* LineType(const std::string& name)
    {
        // The host search answers 0 for a name it does not know; turning that into nullptr lets a
        // test assert that a type is missing.
        const Int16 index = Project().FindAttributeByName(Host::LineTypeAttribute, GS::UniString::FromUtf8(name));
        return index == 0 ? nullptr : Project().FindAttribute(Host::LineTypeAttribute, index);
    }
    // Counts create requests in the host's call list, so a type that was found rather than made
    // leaves the number unchanged.
    std::size_t CreateCalls() { return Project().Catalogue().CallsStartingWith("ACAPI_Attribute_Create 3").size(); }
    LineTypeMaker& Maker() { return m_creator.LineTypes(); }
};

// The size check comes first because the loop indexes both lists; a failed ASSERT leaves just this
// helper, and the calling test runs on. The end angle is compared without the factor, since
// scaling does not change an angle.
void ExpectItemsEqual(const std::vector<Host::LineItem>& actual, const std::vector<Host::LineItem>& expected, double factor = 1.0)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].kind, expected[i].kind) << i;
        EXPECT_DOUBLE_EQ(actual[i].length, expected[i].length * factor) << i;
        EXPECT_DOUBLE_EQ(actual[i].centreOffset, expected[i].centreOffset * factor) << i;
        EXPECT_DOUBLE_EQ(actual[i].begin.x, expected[i].begin.x * factor) << i;
        EXPECT_DOUBLE_EQ(actual[i].radius, expected[i].radius * factor) << i;
        EXPECT_DOUBLE_EQ(actual[i].endAngle, expected[i].endAngle) << i;
    }
}

TEST_F(LineTypeTest, TheOwnLineTypesAreMadeAsDrawnOnlyWhenMissing)
{
    HostProject::ProjectAttribute kept;
    kept.record.header.type = Host::LineTypeAttribute;
    // Kind 1 sets this attribute apart from the made symbol types, which have kind 2, so finding 1
    // afterwards shows that the existing type was not overwritten.
    kept.record.lineType.kind = 1;
    kept.name = GS::UniString::FromUtf8("Korvex ZIGZAG");
    Project().AddAttribute(kept);

    Maker().EnsureOwnLineTypes();
    EXPECT_EQ(CreateCalls(), 4u);
    EXPECT_EQ(LineType("Korvex ZIGZAG")->record.lineType.kind, 1);
    for (const OwnLineType& own : OwnLineTypes()) {
        // This one was put in by hand without items, so it would not match its table entry.
        if (std::string(own.name) == "Korvex ZIGZAG")
            continue;
        const HostProject::ProjectAttribute* made = LineType(own.name);
        ASSERT_NE(made, nullptr) << own.name;
        EXPECT_EQ(made->record.lineType.kind, 2);
        EXPECT_EQ(made->record.header.flags, own.flags) << own.name;
        EXPECT_DOUBLE_EQ(made->record.lineType.period, own.period) << own.name;
        EXPECT_DOUBLE_EQ(made->record.lineType.height, own.height) << own.name;
        ExpectItemsEqual(made->lineItems, own.items);
    }
    // The loop compares the made types with the table itself, so a changed table would still pass
    // it; these literals pin two of its values independently.
    EXPECT_DOUBLE_EQ(OwnLineTypes()[0].items[3].begin.y, 0.034120992144564);
    EXPECT_DOUBLE_EQ(OwnLineTypes()[4].items[1].length, -5.300000000000001);
}

TEST_F(LineTypeTest, AScaledCopyAtFifteenEqualsItsSource)
{
    // No own type exists yet in this test, so the call has to bring in the source as well as the
    // copy. The answer must exceed 1 because 1 is what an unknown name gets.
    EXPECT_GT(Maker().FindOrCreateScaledLineType(L"Korvex Circles", 15.0, false), 1);
    const HostProject::ProjectAttribute* copy = LineType("Korvex Circles 15");
    ASSERT_NE(copy, nullptr);
    ExpectItemsEqual(copy->lineItems, LineType("Korvex Circles")->lineItems);
    EXPECT_DOUBLE_EQ(copy->record.lineType.height, LineType("Korvex Circles")->record.lineType.height);
    EXPECT_DOUBLE_EQ(copy->record.lineType.defineScale, 1.0);
}

TEST_F(LineTypeTest, KeepingTheHeightScalesOnlyLengths)
{
    Maker().FindOrCreateScaledLineType(L"Korvex Squares", 30.0, true);
    const HostProject::ProjectAttribute* copy = LineType("Korvex Squares 30");
    ASSERT_NE(copy, nullptr);
    const HostProject::ProjectAttribute* source = LineType("Korvex Squares");
    EXPECT_DOUBLE_EQ(copy->record.lineType.height, source->record.lineType.height);
    // 30 / 15 = 2 doubles the period and the x values, while the height and the y values stay as
    // in the source.
    EXPECT_DOUBLE_EQ(copy->record.lineType.period, source->record.lineType.period * 2.0);
    EXPECT_DOUBLE_EQ(copy->lineItems[3].begin.y, source->lineItems[3].begin.y);
    EXPECT_DOUBLE_EQ(copy->lineItems[3].begin.x, source->lineItems[3].begin.x * 2.0);
}

TEST_F(LineTypeTest, ADashedPatternBecomesDashItemsInMetres)
{
    // Pattern values are millimetres and a negative one is a gap, so 10 and -5 form a single item
    // with a 0.01 m dash and a 0.005 m gap.
    Maker().CreateDashedLineType(L"DASHED", Pattern({10.0, -5.0}));
    const HostProject::ProjectAttribute* dashed = LineType("DASHED");
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->record.lineType.kind, 1);
    ASSERT_EQ(dashed->dashItems.size(), 1u);
    EXPECT_DOUBLE_EQ(dashed->dashItems[0].dash, 0.01);
    EXPECT_DOUBLE_EQ(dashed->dashItems[0].gap, 0.005);
    // A copy of a dashed type scales its dashes by the scale itself.
    Maker().FindOrCreateScaledLineType(L"DASHED", 2.5, false);
    ASSERT_NE(LineType("DASHED 2.5"), nullptr);
    // 0.01 * 2.5 = 0.025; the division by 15 used for symbol types must not be applied here.
    EXPECT_DOUBLE_EQ(LineType("DASHED 2.5")->dashItems[0].dash, 0.025);
}

TEST_F(LineTypeTest, SymbolLineTypesDrawTheirWidthWithLinesAndEndStrokes)
{
    Maker().CreateSymbolLineType(L"THIN", Pattern({10.0, -5.0}), 1.2);
    const HostProject::ProjectAttribute* thin = LineType("THIN");
    ASSERT_NE(thin, nullptr);
    ASSERT_EQ(thin->lineItems.size(), 3u);
    // A width of 1.2 mm takes three parallel lines, 0.6 mm apart and centred on the axis, each as
    // long as the 10 mm dash.
    const double ys[] = {-0.0006, 0.0, 0.0006};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(thin->lineItems[i].begin.y, ys[i], 1e-15);
        EXPECT_DOUBLE_EQ(thin->lineItems[i].end.x, 0.01);
    }
    EXPECT_DOUBLE_EQ(thin->record.lineType.period, 0.015);
    EXPECT_DOUBLE_EQ(thin->record.lineType.height, 1.2);

    Maker().CreateSymbolLineType(L"WIDE", Pattern({10.0, -5.0}), 2.0);
    const HostProject::ProjectAttribute* wide = LineType("WIDE");
    // At 2 mm the dash takes five lines, and items 5 and 6 are the strokes that close it at x = 0
    // and x = 10 mm.
    ASSERT_EQ(wide->lineItems.size(), 7u);
    EXPECT_EQ(wide->lineItems[5].begin, (Host::Coord{0.0, -0.001}));
    EXPECT_EQ(wide->lineItems[5].end, (Host::Coord{0.0, 0.001}));
    EXPECT_EQ(wide->lineItems[6].begin, (Host::Coord{0.01, -0.001}));
}

TEST_F(LineTypeTest, HugeWidthsStayWithinTheItemCount)
{
    std::vector<double> hundredPairs;
    for (int i = 0; i < 100; ++i)
        hundredPairs.insert(hundredPairs.end(), {1.0, -1.0});
    const Int16 wide = Maker().CreateSymbolLineType(L"WIDE 1e4", Pattern(hundredPairs), 1e4);
    ASSERT_GT(wide, 0);
    const HostProject::ProjectAttribute* made = Project().FindAttribute(Host::LineTypeAttribute, wide);
    EXPECT_LE(made->lineItems.size(), LineTypeMaker::kMaxItems);
    // The count in the record has to match the items actually handed over, also when the width
    // would call for far more lines.
    EXPECT_EQ(made->lineItems.size(), made->record.lineType.itemCount);

    // 30000 pairs, even at the three lines that THIN needed for one pair, would come to 90000
    // items, past the limit of 65535.
    std::vector<double> manyPairs(2 * 30000, 1.0);
    // Too many pairs cannot be helped by drawing fewer lines, so the answer is 0, no attribute is
    // left behind and the refusal is logged once.
    EXPECT_EQ(Maker().CreateSymbolLineType(L"WIDE 1e6", Pattern(manyPairs), 1e6), 0);
    EXPECT_EQ(LineType("WIDE 1e6"), nullptr);
    EXPECT_THAT(LogLines("needs more than 65535 items"), testing::SizeIs(1));
}

TEST_F(LineTypeTest, AnUnknownNameIsAlertedAndAnswersOne)
{
    EXPECT_EQ(Maker().FindOrCreateScaledLineType(L"NO SUCH TYPE", 1.0, false), 1);
    ASSERT_EQ(Host().Record().Reports().size(), 1u);
    EXPECT_EQ(Host().Record().Reports()[0].text, "Linetype was not found: APIERR_BADNAME");
    EXPECT_TRUE(Host().Record().Reports()[0].withDialog);
}

TEST_F(LineTypeTest, TheShapeNamesResolveToTheOwnTypes)
{
    EXPECT_EQ(OwnLineTypeFor(L"FENCELINE2"), L"Korvex Squares");
    EXPECT_EQ(OwnLineTypeFor(L"BATTING"), L"Korvex Insulation");
    EXPECT_EQ(OwnLineTypeFor(L"zigzag"), L"");
    // Without a pattern and with width 0 the shape name leads to its own type, and the scale of 30
    // ends up in the name of the copy.
    const Int16 index = m_creator.GetLineTypeIndex(L"FENCELINE2", nullptr, 0.0, 30.0);
    EXPECT_EQ(Project().FindAttribute(Host::LineTypeAttribute, index)->name, GS::UniString::FromUtf8("Korvex Squares 30"));
}

TEST_F(LineTypeTest, AWideZigzagWithAPatternBecomesASymbolTypeScaledFifteenTimes)
{
    const TACLineTypeDef pattern = Pattern({10.0, -5.0});
    // The requested scale of 2 is passed on as 2 * 15 = 30, which cancels the division by 15 and
    // leaves the symbol type stretched by 2.
    const Int16 index = m_creator.GetLineTypeIndex(L"ZIGZAG", &pattern, 5.0, 2.0);
    EXPECT_NE(LineType("ZIGZAG Symbol 5"), nullptr);
    EXPECT_EQ(Project().FindAttribute(Host::LineTypeAttribute, index)->name, GS::UniString::FromUtf8("ZIGZAG Symbol 5 30"));
}

TEST_F(LineTypeTest, ARepeatedLineTypeMakesNoHostCall)
{
    const TACLineTypeDef pattern = Pattern({10.0, -5.0});
    const Int16 first = m_creator.GetLineTypeIndex(L"DASH", &pattern, 0.0, 1.0);
    // Taken after the first request, so that one further host call of whatever kind during the
    // repeat would show.
    const std::size_t calls = Project().Catalogue().calls.size();
    EXPECT_EQ(m_creator.GetLineTypeIndex(L"DASH", &pattern, 0.0, 1.0), first);
    EXPECT_EQ(Project().Catalogue().calls.size(), calls);

    // Uncached, the host is asked again, with the same answer.
    m_creator.SetCaches(false);
    EXPECT_EQ(m_creator.GetLineTypeIndex(L"DASH", &pattern, 0.0, 1.0), first);
    EXPECT_GT(Project().Catalogue().calls.size(), calls);
}

} // namespace
