// Profiles: the drawing's lines and paths as the host vector image, edge lists
// mapped to host materials, paths without closing segments, and re-use.
#include "CatalogueFixture.h"

#include "Api/ErrorCodes.h"
#include "Catalogue/ProfileStruct.h"
#include "CatalogueAttributes/ProfileVectorImage.h"
#include "Drawing/CACLine.h"
#include "Drawing/CACPath.h"
#include "GS/Blocks.h"
#include "GS/VectorImage.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

TACPathSegment Segment(int32_t kind, double x, double y, double arc = 0.0)
{
    TACPathSegment segment;
    segment.kind = kind;
    segment.x = x;
    segment.y = y;
    segment.arcAngle = arc;
    return segment;
}

// A rectangle: start, three straight segments and a closing segment back to the start.
std::vector<TACPathSegment> Rectangle(double x = 0.0)
{
    // Five segments describe four corners, since the closing segment repeats the start. Dropping
    // the last one turns the rectangle into an open path.
    return {Segment(TACPathSegment::EMove, x, 0), Segment(TACPathSegment::ELine, x + 1, 0),
        Segment(TACPathSegment::ELine, x + 1, 1), Segment(TACPathSegment::ELine, x, 1),
        Segment(TACPathSegment::EClose, x, 0)};
}

// The path enters itself in the document, which owns it from then on. The returned reference is
// valid as long as the document keeps the path.
CACPath& AddPath(CACDocument& document, std::vector<std::vector<TACPathSegment>> loops)
{
    auto* path = new CACPath(document);
    for (std::vector<TACPathSegment>& loop : loops)
        path->subpaths.push_back(TACSubPath{std::move(loop), false});
    return *path;
}

Host::Coord Point(double x, double y)
{
    return Host::Coord{x, y};
}

// The first line carries a pattern and a pen, the second neither. The pattern is text and becomes
// line type 4; without one the line type is 1.
TEST(ProfileImage, LinesOnlyGiveOneLineRecordEach)
{
    CACDocument document(L"VectorImage");
    auto* first = new CACLine(document);
    first->end = {1, 0, 0};
    first->attributes["ACpattern"] = "4";
    first->drawAttributes = std::make_unique<TACDrawAttributes>();
    first->drawAttributes->pen = 7;
    new CACLine(document);
    ACAttributeCreator creator;
    VectorImage image;
    ASSERT_EQ(BuildProfileVectorImage(creator, image, document), NoError);
    ASSERT_EQ(image.Lines().size(), 2u);
    EXPECT_TRUE(image.Hatches().empty());
    EXPECT_EQ(image.Lines()[0].lineType, 4);
    EXPECT_EQ(image.Lines()[0].pen.index, 7);
    EXPECT_EQ(image.Lines()[0].end, Point(1, 0));
    EXPECT_EQ(image.Lines()[1].lineType, 1);
    EXPECT_EQ(image.Lines()[1].recordLength, 64);
}

// Entry 0 of each list is a placeholder, so the real points have positions 1 to 4 and the contour
// ends at 4. The closing segment adds no fifth point. The two counts leave the placeholder out,
// while the list of edges includes it and has five entries.
TEST(ProfileImage, ARectangleGivesFourPointsAfterThePlaceholder)
{
    CACDocument document(L"VectorImage");
    AddPath(document, {Rectangle()});
    ACAttributeCreator creator;
    VectorImage image;
    ASSERT_EQ(BuildProfileVectorImage(creator, image, document), NoError);
    ASSERT_EQ(image.Hatches().size(), 1u);
    const ProfileHatch& hatch = image.Hatches()[0];
    EXPECT_THAT(hatch.coordinates, ElementsAre(Point(0, 0), Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)));
    EXPECT_THAT(hatch.contourEnds, ElementsAre(0u, 4u));
    EXPECT_EQ(hatch.coordinateCount, 4);
    EXPECT_EQ(hatch.contourCount, 1);
    ASSERT_EQ(hatch.edges.size(), 5u);
    EXPECT_EQ(hatch.edges[0], ProfileEdgeData{});
    EXPECT_EQ(hatch.edges[1].flags, 8);
    EXPECT_EQ(hatch.profile.version, 2);
    EXPECT_TRUE(hatch.transformation.global);
    EXPECT_EQ(hatch.hatchFlags, 1);
    EXPECT_EQ(hatch.hatchKind, 6);
}

// The closing segment is what records the end of a contour. Without it the list keeps just its
// leading 0, and the x of the placeholder point becomes -1.
TEST(ProfileImage, APathWithoutClosingSegmentMarksItsPlaceholder)
{
    CACDocument document(L"VectorImage");
    std::vector<TACPathSegment> open = Rectangle();
    open.pop_back();
    AddPath(document, {open});
    ACAttributeCreator creator;
    VectorImage image;
    ASSERT_EQ(BuildProfileVectorImage(creator, image, document), NoError);
    EXPECT_EQ(image.Hatches()[0].coordinates[0].x, -1.0);
    EXPECT_THAT(image.Hatches()[0].contourEnds, ElementsAre(0u));
}

// The hatch counts two contours but has a single entry in contourEnds. Export and import therefore
// have to go by the length of the list, because walking it by contourCount would read past its
// end.
TEST(ProfileImage, TwoOpenLoopsStayInsideTheirLists)
{
    CACDocument document(L"VectorImage");
    std::vector<TACPathSegment> first = Rectangle();
    std::vector<TACPathSegment> second = Rectangle(5);
    first.pop_back();
    second.pop_back();
    AddPath(document, {first, second});
    ACAttributeCreator creator;
    VectorImage image;
    ASSERT_EQ(BuildProfileVectorImage(creator, image, document), NoError);
    const ProfileHatch& hatch = image.Hatches()[0];
    EXPECT_EQ(hatch.contourCount, 2);
    EXPECT_EQ(hatch.contourEnds.size(), 1u) << "fewer contour ends than loops, kept as given";
    GSHandle exported = image.Export();
    VectorImage copy;
    copy.Import(exported);
    // The caller disposes of the exported handle. Comparing afterwards also shows that the import
    // copied the data and does not point into the handle.
    GS::DisposeHandle(exported);
    EXPECT_TRUE(copy == image);
}

// The four materials belong to the four edges and land behind the placeholder, giving 0, 0, 12,
// 12, 0. The 5 is replaced through the creator's map and the 0 stays. The flags follow the
// material: 12 where one is set, 8 where none is.
TEST(ProfileImage, EdgeMaterialsAreMappedToHostMaterials)
{
    CACDocument document(L"VectorImage");
    CACPath& path = AddPath(document, {Rectangle()});
    path.attributes["ACedgeMaterial"] = "0 5 5 0";
    path.attributes["ACedgePen"] = "1 2 x3";
    ACAttributeCreator creator;
    creator.materialIndexMap[5] = 12;
    VectorImage image;
    ASSERT_EQ(BuildProfileVectorImage(creator, image, document), NoError);
    const std::vector<ProfileEdgeData>& edges = image.Hatches()[0].edges;
    std::vector<Int16> materials;
    std::vector<UInt16> flags;
    for (const ProfileEdgeData& edge : edges)
        materials.push_back(edge.material), flags.push_back(edge.flags);
    EXPECT_THAT(materials, ElementsAre(0, 0, 12, 12, 0));
    EXPECT_THAT(flags, ElementsAre(0, 8, 12, 12, 8));
    EXPECT_EQ(edges[1].pen, 1);
    EXPECT_EQ(edges[2].pen, 2);
}

TEST(ProfileImage, DamagedExportBytesAreRefused)
{
    VectorImage image;
    image.AddLineRec(Sy_LinType{});
    GSHandle exported = image.Export();
    // Cuts three bytes off the end, so the last item is incomplete.
    GS::SetHandleSize(exported, GS::GetHandleSize(exported) - 3);
    VectorImage copy;
    EXPECT_THROW(copy.Import(exported), VectorImageException);
    GS::DisposeHandle(exported);
    // A failed import must leave the image empty and not half filled.
    EXPECT_TRUE(copy.IsEmpty());
}

class ProfileTest : public CatalogueTest {};

// Re-using a profile returns NoError, unlike composites and fills, which answer APIERR_ATTREXIST.
// The count of 1 is therefore what proves that the second run created nothing, and its map still
// leads from index 3 to host index 1.
TEST_F(ProfileTest, AnUnchangedProfileIsReusedAndADifferentOneNumbered)
{
    Start();
    ProfileStruct record;
    record.name = "Sloup";
    record.index = 3;
    record.typeBit0 = true;
    record.image = std::make_shared<CACDocument>(L"VectorImage");
    AddPath(*record.image, {Rectangle()});
    std::wstring name;
    EXPECT_EQ(ACAttributeCreator().CreateProfile(record, name), NoError);
    ACAttributeCreator secondRun;
    EXPECT_EQ(secondRun.CreateProfile(record, name), NoError);
    EXPECT_EQ(Count(Host::ProfileAttribute), 1);
    EXPECT_EQ(secondRun.profileIndexMap.at(3), 1);
    EXPECT_TRUE(Attribute(Host::ProfileAttribute, 1).record.profile.use[0]);

    ProfileStruct other = record;
    // Copying the record copies the pointer to the image, not the image. Without a document of its
    // own, the next line would add the second rectangle to the first record as well.
    other.image = std::make_shared<CACDocument>(L"VectorImage");
    // The same shape moved by 2 counts as a different profile, since the coordinates are compared
    // as they are.
    AddPath(*other.image, {Rectangle(2)});
    EXPECT_EQ(ACAttributeCreator().CreateProfile(other, name), NoError);
    EXPECT_EQ(name, L"Sloup (1)");
}

} // namespace
