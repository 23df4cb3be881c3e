// The creator's frame: one undo step per placement, measuring without creating,
// the context queries and their fallbacks, layers, colours to pens and groups.
#include "DocumentCreatorFixture.h"

#include <stdexcept>

#include "Drawing/CACArc.h"
#include "Drawing/CACDimension.h"
#include "Drawing/CACLine.h"

using namespace korvex::test;

namespace {

// Appends the line to the document's elements, whose order is the order in which a test lists its
// drawing. The pointer is returned so that a test can still change the line, as the colour test
// does.
CACLine* AddLine(CACDocument& document, double x1, double y1, double x2, double y2)
{
    auto* line = new CACLine(document);
    line->start = {x1, y1, 0.0};
    line->end = {x2, y2, 0.0};
    document.elements.push_back(line);
    return line;
}

// A creator whose lines throw, as a fault deep in a placement would.
class ThrowingCreator : public CACDocumentCreator {
public:
    // Replaces the creator's own line method, so the exception starts inside CreateDocument and
    // has to pass through its undo step.
    int CreateLineElement(const Point3DKX&, const Point3DKX&, int32_t, int16_t, const TACDrawAttributes&, void*) override
    {
        throw std::runtime_error("broken line");
    }
};

// Records every progress report.
class ProgressRecord : public MKXProgressListener {
public:
    // Keeps the arguments in the order value, maximum, minimum, so the second of three steps is
    // stored as {2, 3, 0}.
    bool SetProgressValue(double value, double maximum, double minimum) override
    {
        reports.push_back({value, maximum, minimum});
        return true;
    }
    double GetCurrentProgressPercentage() override { return 0.0; }
    std::vector<std::vector<double>> reports;
};

TEST_F(DocumentCreatorTest, APlacementIsOneUndoStepUndoneWhole)
{
    AddLine(m_document, 0, 0, 1, 0);
    AddLine(m_document, 0, 1, 1, 1);
    auto* arc = new CACArc(m_document);
    arc->radius = 2.0;
    arc->endAngle = 90.0;
    m_document.elements.push_back(arc);

    EXPECT_EQ(Place(m_document), NoError);
    EXPECT_EQ(Elements(Host::LineElement).size(), 2u);
    ASSERT_EQ(Elements(Host::ArcElement).size(), 1u);
    // The document holds angles in degrees and the host in radians: 90 x 0.01745 is about 1.5708.
    EXPECT_DOUBLE_EQ(Elements(Host::ArcElement)[0]->record.arc.endAngle, 90.0 * 0.017453292519943295);
    EXPECT_THAT(Host().Undo().StepNames(), testing::ElementsAre("Create Korvex Document"));
    EXPECT_THAT(LogLines("Undoable res code: 0"), testing::SizeIs(1));

    // A single undo has to remove the three elements and their group together; a second step would
    // leave something behind.
    ASSERT_TRUE(Host().Undo().Undo(Project()));
    EXPECT_TRUE(Project().Elements().empty());
    EXPECT_TRUE(Project().Drawing().groups.empty());
}

TEST_F(DocumentCreatorTest, ADimensionTheHostRefusesLeavesTheRestOfTheDrawingPlaced)
{
    AddLine(m_document, 0, 0, 4, 0);
    // The dimension stands between the two lines, so the second line shows that the placement goes
    // on after the refusal.
    auto* dimension = new CACDimension(m_document);
    dimension->kind = CACDimension::EHorizontal;
    dimension->definitionPoints = {{0, 0, 0}, {4, 0, 0}};
    m_document.elements.push_back(dimension);
    AddLine(m_document, 0, 1, 4, 1);
    // The element type is part of the key, so creating a dimension fails while creating lines
    // still works.
    Project().Environment().failingCalls.insert("ACAPI_Element_Create " + std::to_string(Host::DimensionElement));

    EXPECT_EQ(Place(m_document), NoError);
    EXPECT_EQ(Elements(Host::LineElement).size(), 2u) << "the drawing is not rolled back";
    EXPECT_TRUE(Elements(Host::DimensionElement).empty());
    EXPECT_THAT(Host().Undo().StepNames(), testing::ElementsAre("Create Korvex Document"));
}

TEST_F(DocumentCreatorTest, TheTwoLinesOfOneDocumentBecomeOneHostGroup)
{
    AddLine(m_document, 0, 0, 1, 0);
    AddLine(m_document, 0, 1, 1, 1);
    ASSERT_EQ(Place(m_document), NoError);
    ASSERT_EQ(Project().Drawing().groups.size(), 1u);
    // The group must hold exactly the project's elements; their order inside it does not matter.
    EXPECT_THAT(Project().Drawing().groups[0].elements, testing::UnorderedElementsAreArray(Project().Elements()));
}

TEST_F(DocumentCreatorTest, AnExceptionAnswersGeneralErrorAndKeepsNothing)
{
    AddLine(m_document, 0, 0, 1, 0);
    // Place always uses the fixture's own creator, so this test calls CreateDocument itself.
    ThrowingCreator creator;
    double size = 1.0;
    std::vector<TTextureImageInfo> textures;
    CKXDummyProgressListener listener;
    EXPECT_EQ(creator.CreateDocument(m_document, "", 1.0, TACTransformation{}, false, true, size, textures, listener, 0,
                  TACBoundingBox{}),
        APIERR_GENERAL);
    EXPECT_TRUE(Project().Elements().empty());
    // The exception is turned into an error code within CreateDocument, and the failed step leaves
    // neither elements nor an entry to undo.
    EXPECT_TRUE(Host().Undo().StepNames().empty());
    EXPECT_THAT(LogLines("Document create error"), testing::SizeIs(1));
}

TEST_F(DocumentCreatorTest, MeasuringAsksOnlyTheContextAndCreatesNothing)
{
    AddLine(m_document, 0, 0, 10, 5);
    TACBoundingBox clip;
    // The clip reaches from 100 to 200 and the line only to x = 10, so they do not touch. The
    // measured maxX is still 10, which shows that the clip does not shrink or empty the measured
    // box.
    clip.AddPoint({100, 100, 0}, 0.0);
    clip.AddPoint({200, 200, 0}, 0.0);
    // Building the project may already have logged calls, so the test compares the count before
    // and after instead of expecting zero.
    const std::size_t attributeCalls = Project().Catalogue().calls.size();

    EXPECT_EQ(Place(m_document, true, clip), NoError);
    EXPECT_TRUE(Project().Elements().empty());
    EXPECT_TRUE(DrawingCalls().empty());
    EXPECT_EQ(Project().Catalogue().calls.size(), attributeCalls);
    EXPECT_TRUE(Host().Undo().StepNames().empty());
    EXPECT_THAT(LogLines("Creating document compute, size: 1"), testing::Not(testing::IsEmpty()));
    EXPECT_DOUBLE_EQ(m_creator.GetCreatedDocumentAABB().maxX, 10.0);
}

TEST_F(DocumentCreatorTest, GroupsOfTwoOrMoreBecomeHostGroupsWithProgressPerGroup)
{
    std::vector<void*> groups;
    std::vector<API_Guid> made;
    // The creator's methods are called directly here, without the undo step that CreateDocument
    // opens, so the test supplies one around them.
    ASSERT_EQ(InUndoStep([&] {
        void* single = m_creator.NewElementsGroup(groups);
        void* pair = m_creator.NewElementsGroup(groups);
        void* triple = m_creator.NewElementsGroup(groups);
        m_creator.CreateLineElement({0, 0, 0}, {1, 0, 0}, 1, 0, m_attributes, single);
        for (int i = 0; i < 2; ++i)
            m_creator.CreateLineElement({0, 1.0 * i, 0}, {1, 1.0 * i, 0}, 1, 0, m_attributes, pair);
        for (int i = 0; i < 3; ++i)
            m_creator.CreateCircleElement({1.0 * i, 0, 0}, 1.0, 0.0, 1.0, 1, 0, m_attributes, triple);
        ProgressRecord progress;
        // The group with a single line yields no host group but still counts as progress, hence
        // three reports and only two host groups.
        EXPECT_EQ(m_creator.CreateGroups(groups, progress), 0);
        EXPECT_THAT(progress.reports, testing::ElementsAre(std::vector<double>{1, 3, 0}, std::vector<double>{2, 3, 0},
                                          std::vector<double>{3, 3, 0}));
        return NoError;
    }),
        NoError);
    // The single group is skipped, so index 0 is the pair and index 1 the triple.
    ASSERT_EQ(Project().Drawing().groups.size(), 2u);
    EXPECT_EQ(Project().Drawing().groups[0].elements.size(), 2u);
    EXPECT_EQ(Project().Drawing().groups[1].elements.size(), 3u);
    // The link is kept on both sides: the group lists the element, and the element's header names
    // the group.
    EXPECT_EQ(Element(Project().Drawing().groups[1].elements[0]).record.header.group, Project().Drawing().groups[1].guid);
    // CreateGroups does not release the group objects, so the test deletes each one after their
    // last use.
    for (void* group : groups)
        m_creator.DeleteElementsGroup(group);
}

TEST_F(DocumentCreatorTest, ARefusedGroupIsLoggedAndTheOthersAreMade)
{
    Project().Environment().failingCalls.insert("ACAPI_ElementGroup_Create");
    std::vector<void*> groups;
    InUndoStep([&] {
        void* pair = m_creator.NewElementsGroup(groups);
        m_creator.CreateLineElement({0, 0, 0}, {1, 0, 0}, 1, 0, m_attributes, pair);
        m_creator.CreateLineElement({0, 1, 0}, {1, 1, 0}, 1, 0, m_attributes, pair);
        CKXDummyProgressListener progress;
        // A refused group does not change the answer, which stays 0; the error code and group size
        // appear only in the log.
        EXPECT_EQ(m_creator.CreateGroups(groups, progress), 0);
        return NoError;
    });
    EXPECT_THAT(LogLines("CreateGroups err:" + std::to_string(APIERR_GENERAL) + " Group size: 2"), testing::SizeIs(1));
    EXPECT_THAT(LogLines("CreateGroups finished"), testing::SizeIs(1));
    for (void* group : groups)
        m_creator.DeleteElementsGroup(group);
}

TEST_F(DocumentCreatorTest, ALayerIsMadeOnceAndFoundAfterwards)
{
    // The layer count is taken first because the project may already have layers. Two requests for
    // one name may raise it by just one.
    const Int32 before = Project().AttributeCount(Host::LayerAttribute);
    const int32_t first = m_creator.GetLayerIndex(L"Výkres 1", L"Výkres 1");
    EXPECT_GT(first, 0);
    EXPECT_EQ(m_creator.GetLayerIndex(L"Výkres 1", L"Výkres 1"), first);
    EXPECT_EQ(Project().AttributeCount(Host::LayerAttribute), before + 1);
    EXPECT_EQ(Project().FindAttribute(Host::LayerAttribute, first)->name, GS::UniString::FromUtf8("Výkres 1"));
}

TEST_F(DocumentCreatorTest, ALayerNameLongerThanItsFieldIsCutToFit)
{
    // The limit is 255 characters, not bytes: this letter takes two bytes in UTF-8, so a cut at
    // 255 bytes would leave only 127 of them.
    const std::wstring name(300, L'ž');
    const int32_t index = m_creator.GetLayerIndex(name, name);
    ASSERT_GT(index, 0);
    EXPECT_EQ(Project().FindAttribute(Host::LayerAttribute, index)->name.GetLength(), 255u);
}

TEST_F(DocumentCreatorTest, StoryAndScaleFallBackWhenTheHostDoesNotAnswer)
{
    Project().Stories().push_back({});
    Project().SetActiveStory(2);
    Project().SetDrawingScale(50.0);
    EXPECT_EQ(m_creator.GetFloorIndex(), 2);
    EXPECT_DOUBLE_EQ(m_creator.GetDrawingScale(), 50.0);
    // The fallbacks are story 0 and scale 2. The values set above, 2 and 50, differ from them, so
    // a remembered answer could not pass for a fallback.
    Project().Environment().failingCalls = {"GSTO", "GSCL"};
    EXPECT_EQ(m_creator.GetFloorIndex(), 0);
    EXPECT_DOUBLE_EQ(m_creator.GetDrawingScale(), 2.0);
}

TEST_F(DocumentCreatorTest, AnElementColourChoosesThePenUnlessItIsUnset)
{
    auto* line = AddLine(m_document, 0, 0, 1, 1);
    TACDrawAttributes attributes;
    // Pen 7 is outside the four coloured pens of the table, so finding it afterwards proves that
    // the colour -1 left the pen alone.
    attributes.pen = 7;
    line->SetColor(-1);
    m_creator.ApplyColorPen(0, *line, attributes);
    EXPECT_EQ(attributes.pen, 7);
    line->SetColor(0x00FF00);
    m_creator.ApplyColorPen(0, *line, attributes);
    EXPECT_EQ(attributes.pen, 3);
    // The lowest byte is blue: 0x0000FF selects pen 4, the blue one, where the opposite byte order
    // would select pen 2, the red one. Green reads the same either way.
    line->SetColor(0x0000FF);
    m_creator.ApplyColorPen(0, *line, attributes);
    EXPECT_EQ(attributes.pen, 4);
}

} // namespace
