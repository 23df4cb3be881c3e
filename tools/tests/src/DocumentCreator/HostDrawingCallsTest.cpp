// The host stand-in's drawing calls as an add-on meets them: memos read only as
// far as their handles reach, irregular polygons, groups of known elements only,
// regularisation pieces that the caller releases, and line types with their items.
#include "DocumentCreatorFixture.h"

#include <cstring>

#include "DocumentCreator/HostHandles.h"

using namespace korvex::test;

namespace {

// A polyline record and memo through the points, its counts as given.
void Polyline(API_Element& record, API_ElementMemo& memo, const std::vector<Host::Coord>& points, Int32 claimed)
{
    record.header.type = Host::PolylineElement;
    // The claimed count goes into the record and the contour end unchecked, so a test can make it
    // differ from the points really held.
    record.polyline.coordCount = claimed;
    record.polyline.contourCount = 1;
    // Coordinates and contour ends are counted from 1 and slot 0 is left free, hence one item more
    // than there are points. The handles are new on each call, so a memo used before must be
    // disposed of first.
    memo.coords = NewItemsHandle<Host::Coord>(points.size() + 1);
    memo.contourEnds = NewItemsHandle<Int32>(2);
    for (std::size_t i = 0; i < points.size(); ++i)
        (*memo.coords)[i + 1] = points[i];
    (*memo.contourEnds)[1] = claimed;
}

TEST_F(DocumentCreatorTest, TheHostRefusesMemosThatClaimMoreThanTheyHold)
{
    InUndoStep([&] {
        API_Element record{};
        API_ElementMemo memo{};
        // Three points fill slots 1 to 3 while the record claims 5, so reading that far would run
        // past the handle.
        Polyline(record, memo, {{0, 0}, {1, 0}, {1, 1}}, 5);
        EXPECT_EQ(ACAPI_Element_Create(&record, &memo), APIERR_BADPARS);
        Host_DisposeMemo(&memo);
        // The count is honest this time, but the edge from (0, 0) to (2, 2) crosses the one from
        // (2, 0) to (0, 2) at (1, 1).
        Polyline(record, memo, {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}, 5);
        EXPECT_EQ(ACAPI_Element_Create(&record, &memo), APIERR_IRREGULARPOLY);
        Host_DisposeMemo(&memo);
        return NoError;
    });
    EXPECT_TRUE(Project().Elements().empty());
    EXPECT_THAT(DrawingCalls(), testing::ElementsAre("ACAPI_Element_Create 20 " + std::to_string(APIERR_BADPARS),
                                    "ACAPI_Element_Create 20 " + std::to_string(APIERR_IRREGULARPOLY)));
}

TEST_F(DocumentCreatorTest, CreatingNeedsAnUndoStep)
{
    API_Element record{};
    record.header.type = Host::LineElement;
    EXPECT_EQ(ACAPI_Element_Create(&record, nullptr), APIERR_NEEDSUNDOSCOPE);
    GS::Array<API_Guid> none;
    // An empty group is also told about the missing undo step, so that check comes before the one
    // on the number of elements.
    EXPECT_EQ(ACAPI_ElementGroup_Create(none, nullptr, nullptr), APIERR_NEEDSUNDOSCOPE);
}

TEST_F(DocumentCreatorTest, GroupsTakeOnlyElementsTheProjectHas)
{
    InUndoStep([&] {
        API_Element line{};
        line.header.type = Host::LineElement;
        EXPECT_EQ(ACAPI_Element_Create(&line, nullptr), NoError);
        // Creating the line fills in its guid, so it has to come first. One unknown guid is enough
        // to refuse the whole group.
        GS::Array<API_Guid> elements{line.header.guid, API_Guid{7}};
        EXPECT_EQ(ACAPI_ElementGroup_Create(elements, nullptr, nullptr), APIERR_BADID);
        GS::Array<API_Guid> single{line.header.guid};
        // A known element on its own is refused too: a group needs more than one.
        EXPECT_EQ(ACAPI_ElementGroup_Create(single, nullptr, nullptr), APIERR_BADPARS);
        return NoError;
    });
    EXPECT_TRUE(Project().Drawing().groups.empty());
}

TEST_F(DocumentCreatorTest, RegularisingGivesOnePieceAContourUnlessScripted)
{
    API_Element record{};
    API_ElementMemo memo{};
    Polyline(record, memo, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 4);
    // Taken after the memo is filled, so its handles are part of the number and only those of the
    // pieces have to be gone at the end.
    const std::size_t live = GS::LiveHandles();
    Host::RegularizedPoly polygon{memo.coords, memo.contourEnds, nullptr, nullptr, true};
    Host::RegularizedPieces pieces;
    ASSERT_EQ(ACAPI_Goodies(FourCharCode("REPO"), &polygon, &pieces, nullptr), NoError);
    ASSERT_EQ(pieces.count, 1);
    Host::RegularizedPoly& piece = (*pieces.pieces)[0];
    // Four points and the free slot 0 make five items.
    EXPECT_EQ(GS::GetHandleSize(reinterpret_cast<GSHandle>(piece.coords)), 5 * sizeof(Host::Coord));
    EXPECT_EQ((*piece.vertexIds)[0], 4);
    // The piece lies inside the array's handle, so its own handles go first and the array after
    // them; the other way round the reference would dangle.
    ACAPI_Goodies(FourCharCode("DRPL"), &piece, nullptr, nullptr);
    GS::DisposeHandle(reinterpret_cast<GSHandle>(pieces.pieces));
    EXPECT_EQ(GS::LiveHandles(), live);
    Host_DisposeMemo(&memo);
}

TEST_F(DocumentCreatorTest, ALineTypeKeepsTheItemsItsCountNames)
{
    API_Attribute attribute{};
    attribute.header.type = Host::LineTypeAttribute;
    std::strcpy(attribute.header.name, "Two dashes");
    attribute.lineType.kind = 1;
    attribute.lineType.itemCount = 3;
    API_AttributeDef definition{};
    // Dash items are counted from 0, with no free slot as in coordinates: two items are exactly
    // two, and claiming three is refused.
    definition.dashItems = NewItemsHandle<Host::DashItem>(2);
    EXPECT_EQ(Host_CreateAttributeWithDef(&attribute, &definition), APIERR_BADPARS);
    attribute.lineType.itemCount = 2;
    EXPECT_EQ(Host_CreateAttributeWithDef(&attribute, &definition), NoError);
    (*definition.dashItems)[1].gap = 0.5;
    EXPECT_EQ(Host_ModifyAttributeWithDef(&attribute, &definition), NoError);
    // The caller's handles are released before reading back, so the values checked below come from
    // what the host kept.
    ACAPI_DisposeAttrDefsHdls(&definition);
    ASSERT_EQ(ACAPI_Attribute_GetDef(Host::LineTypeAttribute, attribute.header.index, &definition), NoError);
    EXPECT_EQ(GS::GetHandleSize(reinterpret_cast<GSHandle>(definition.dashItems)), 2 * sizeof(Host::DashItem));
    EXPECT_DOUBLE_EQ((*definition.dashItems)[1].gap, 0.5);
    ACAPI_DisposeAttrDefsHdls(&definition);
}

} // namespace
