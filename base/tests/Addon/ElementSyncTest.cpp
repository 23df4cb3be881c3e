// KorvexBase.apx keeps a registry of the elements that follow a parent: built
// when a project opens, rebuilt at the end of a batch
// that asks for it; deleting a parent deletes the followers that follow its
// existence; cycles of parents end.
#include <gmock/gmock.h>

#include <cmath>

#include "Api/ErrorCodes.h"
#include "support/BaseFixture.h"
#include "support/SyncFixture.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// Record fragments that Follow combines with the parent. As these are plain arrays, joining two of
// them needs a std::string on one side.
constexpr char kHeading[] = "<SyncHeading>1</SyncHeading>";
constexpr char kCartesian[] = "<SyncPosition>cartesian</SyncPosition><PositionReference>-9999</PositionReference>";

API_Element ObjectAt(double x, double y, double angle = 0.0)
{
    API_Element record;
    record.object.position = {x, y, 0.0};
    record.object.angle = angle;
    return record;
}

// Add and Follow prepare elements and their records, and Open opens the project, at which point
// the add-on builds its registry. Record then changes the model directly without telling anyone,
// so a test must send an event before the followers move. Edits shows what the add-on did to the
// model in return.
class ElementSync : public SyncFixture {
protected:
    // Moves the object and tells the base add-on it was edited.
    GSErrCode MoveObject(const API_Guid& element, double x, double y)
    {
        // Both coordinates are written before the one event, so the followers see the finished
        // move.
        Record(element).object.position.x = x;
        Record(element).object.position.y = y;
        return SendOne(Host::ElementEdited, element);
    }

    bool Observed(const API_Guid& element)
    {
        return Host().Notifications().IsAttached(Host().Find("KorvexBase")->Token(), element);
    }
};

} // namespace

TEST_F(ElementSync, OpeningObservesEveryElementAndRebuildsOnceWhenAnyHasARecord)
{
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid follower = Add(Host::ObjectElement);
    const API_Guid loose = Add(Host::WallElement);
    // The records must be stored before Open, because opening is when the registry reads them.
    Follow(follower, parent, kHeading);
    Open();
    EXPECT_TRUE(Observed(parent) && Observed(follower) && Observed(loose));
    // One rebuild for each database, although three elements were observed and two of them are
    // tied together.
    EXPECT_EQ(Rebuilds(Host::FloorPlanDatabase), 1);
    EXPECT_EQ(Rebuilds(Host::Model3DDatabase), 1);
    // The 3D database was visited for its rebuild, so this shows that the add-on switched back.
    EXPECT_EQ(Model().CurrentDatabase().type, Host::FloorPlanDatabase);

    Record(parent).column.angle = 0.5;
    EXPECT_EQ(SendOne(Host::ElementEdited, parent), NoError);
    EXPECT_DOUBLE_EQ(Record(follower).object.angle, 0.5);
}

TEST_F(ElementSync, RecordsThatCannotBeReadAreSkipped)
{
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid tooLong = Add(Host::ObjectElement);
    const API_Guid broken = Add(Host::ObjectElement);
    const API_Guid newer = Add(Host::ObjectElement);
    const API_Guid follower = Add(Host::ObjectElement);
    // The parent text is 300 characters, far longer than a written GUID.
    SetBlocks(tooLong, "<ElementSynchronisation><Parent>" + std::string(300, 'A') + "</Parent>" + kHeading +
        "</ElementSynchronisation>");
    // The version is the readable 1, so it is the cut-off XML that makes this record fail.
    Model().FindElement(broken)->userData[kBaseId] = HostProject::StoredData{1, 0x5757, 12, std::string("<Korvex")};
    Follow(newer, parent, kHeading);
    // Set after Follow, which stores the record. Apart from its version the record equals the
    // follower's below, so the version alone decides that it is ignored.
    Model().FindElement(newer)->userData[kBaseId].version = 2;
    // The one good record is added last, to show that the three before it do not end the reading.
    Follow(follower, parent, kHeading);
    Open();
    Record(parent).column.angle = 0.5;
    EXPECT_EQ(SendOne(Host::ElementEdited, parent), NoError);
    EXPECT_DOUBLE_EQ(Record(follower).object.angle, 0.5);
    EXPECT_DOUBLE_EQ(Record(newer).object.angle, 0.0) << "data of a newer version is not ours to read";
}

TEST_F(ElementSync, AProjectWithoutRecordsIsNotRebuilt)
{
    Add(Host::WallElement);
    Open();
    EXPECT_TRUE(Edits().rebuilds.empty());
}

TEST_F(ElementSync, ABatchWithRebuildCodesRebuildsTheRegistryAtItsEnd)
{
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid follower = Add(Host::ObjectElement);
    Open();
    // Stored after Open, so the registry does not know this follower until code 11 makes it read
    // the records again.
    Follow(follower, parent, kHeading);
    Send(11, {parent});
    // Opening found no record and rebuilt nothing, so this first rebuild comes from the batch.
    EXPECT_EQ(Rebuilds(Host::FloorPlanDatabase), 1) << "the record is found at the end of the batch";
    Record(parent).column.angle = 1.0;
    SendOne(Host::ElementEdited, parent);
    EXPECT_DOUBLE_EQ(Record(follower).object.angle, 1.0);

    Send(16, {parent});
    // The count runs on from above; code 16 asks for a rebuild just as 11 does.
    EXPECT_EQ(Rebuilds(Host::FloorPlanDatabase), 2);
}

TEST_F(ElementSync, WithoutFollowersOrTopTexturesTheAnswersAreNegative)
{
    const API_Guid alone = Add(Host::ColumnElement);
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, parent, kHeading);
    Open();
    // -1 means that the element has no followers, for an edit and for code 12 alike. -2 below
    // means that there is a follower, but not one for top textures.
    EXPECT_EQ(SendOne(Host::ElementEdited, alone), -1);
    EXPECT_EQ(SendOne(12, alone), -1);
    EXPECT_EQ(SendOne(12, parent), -2) << "its first follower does not ask for the top texture";
}

TEST_F(ElementSync, OpeningBringsTheFollowersOfMeshesIntoStep)
{
    API_Element meshRecord;
    meshRecord.mesh.level = 0.25;
    // The square from 0 to 2 has its middle at (1, 1). The heights 0.5 and 1.5 have theirs at 1.0,
    // and with the level 0.25 the follower ends at z = 1.25.
    const API_Guid mesh = Add(Host::MeshElement, meshRecord, 0, {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
    m_builder.Get().FindElement(mesh)->heights = {{0.5, 0.5, 1.5, 1.5}};
    SetBlocks(mesh, "<ElementSynchronisation><SyncHeading>0</SyncHeading></ElementSynchronisation>");
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, mesh, kCartesian);
    // No event is sent after this, so the position must come from opening the project.
    Open();
    EXPECT_DOUBLE_EQ(Record(follower).object.position.x, 1.0);
    EXPECT_DOUBLE_EQ(Record(follower).object.position.y, 1.0);
    EXPECT_DOUBLE_EQ(Record(follower).object.position.z, 1.25) << "the level plus the middle of the heights";
}

TEST_F(ElementSync, AFollowerOfItselfIsRegisteredAndPullsNothing)
{
    const API_Guid self = Add(Host::ObjectElement, ObjectAt(1, 1, 0.3));
    // If the object did pull itself, its angle would go from 0.3 to 0.4 through the offset.
    Follow(self, self, std::string(kHeading) + "<HeadingOffset>0.1</HeadingOffset><SyncExistence>1</SyncExistence>");
    Open();
    // The rebuild shows that the record was accepted, so the missing change is not due to a
    // skipped record.
    EXPECT_EQ(Rebuilds(Host::FloorPlanDatabase), 1);
    EXPECT_EQ(MoveObject(self, 2, 2), NoError);
    EXPECT_DOUBLE_EQ(Record(self).object.angle, 0.3);
    EXPECT_TRUE(Edits().changes.empty());
}

TEST_F(ElementSync, NothingChangedMeansNoChangeCall)
{
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, parent, kHeading);
    Open();
    // The follower takes over only the heading, and both angles are still equal. A new height of
    // the parent therefore leaves nothing to write, and the answer is still NoError.
    Record(parent).column.height = 3.0;
    EXPECT_EQ(SendOne(Host::ElementEdited, parent), NoError);
    EXPECT_TRUE(Edits().changes.empty());
}

TEST_F(ElementSync, AFailingChangeStopsTheLoopWithItsCode)
{
    const Int16 locked = m_builder.AddLayer("Locked", Host::LayerLocked);
    const API_Guid parent = Add(Host::ColumnElement);
    // Added through the builder directly, as this element has to lie on the locked layer, where a
    // change answers APIERR_NOTEDITABLE.
    const API_Guid first = m_builder.AddElement(Host::ObjectElement, API_Element{}, locked);
    const API_Guid second = Add(Host::ObjectElement);
    Follow(first, parent, kHeading);
    Follow(second, parent, kHeading);
    Open();
    // Opening leaves the floor plan current. Starting from the 3D database makes a forgotten
    // restore visible.
    Model().SetCurrentDatabase(Host::DatabaseInfo{Host::Model3DDatabase, API_Guid{}, {}});
    Record(parent).column.angle = 0.7;
    EXPECT_EQ(SendOne(Host::ElementEdited, parent), APIERR_NOTEDITABLE);
    // The second follower could have been changed, but the loop ended at the first and it keeps
    // its old angle.
    EXPECT_DOUBLE_EQ(Record(second).object.angle, 0.0);
    EXPECT_EQ(Model().CurrentDatabase().type, Host::Model3DDatabase) << "restored after a failure too";
}

TEST_F(ElementSync, TheCurrentDatabaseIsRestoredAfterEveryCall)
{
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid follower = Add(Host::ObjectElement);
    Follow(follower, parent, kHeading + std::string("<SyncHeight>1</SyncHeight>"));
    Open();
    Model().SetCurrentDatabase(Host::DatabaseInfo{Host::Model3DDatabase, API_Guid{}, {}});
    Record(parent).column.angle = 0.2;
    Record(parent).column.height = 2.5;
    // The codes take different paths: edit, change, top textures and rebuild. The first already
    // brings the new height over; the others must still leave the 3D database current.
    for (const Int32 code : std::vector<Int32>{Host::ElementEdited, Host::ElementChanged, 12, 11}) {
        Send(code, {parent});
        EXPECT_EQ(Model().CurrentDatabase().type, Host::Model3DDatabase) << code;
    }
    EXPECT_DOUBLE_EQ(Record(follower).object.height, 2.5);
}

TEST_F(ElementSync, DeletingAParentDeletesOnlyTheFollowersOfItsExistenceInOneCall)
{
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid gone1 = Add(Host::ObjectElement);
    const API_Guid gone2 = Add(Host::ObjectElement);
    const API_Guid stays = Add(Host::ObjectElement);
    Follow(gone1, parent, "<SyncExistence>1</SyncExistence>");
    Follow(gone2, parent, "<SyncExistence>1</SyncExistence>");
    Follow(stays, parent, kHeading);
    Open();
    EXPECT_EQ(SendDeleted(parent), NoError);
    // Both followers go in a single call, in an order the test leaves open. The third follows the
    // heading only and has to survive.
    ASSERT_EQ(Edits().deletions.size(), 1u);
    EXPECT_THAT(Edits().deletions[0], UnorderedElementsAre(gone1, gone2));
    EXPECT_NE(Model().FindElement(stays), nullptr);
}

TEST_F(ElementSync, DeletingAFollowerForgetsOnlyItsOwnEntry)
{
    const API_Guid parent = Add(Host::ColumnElement);
    const API_Guid gone = Add(Host::ObjectElement);
    const API_Guid stays = Add(Host::ObjectElement);
    Follow(gone, parent, kHeading);
    Follow(stays, parent, kHeading);
    Open();
    EXPECT_EQ(SendDeleted(gone), NoError);
    // Dependence runs from parent to follower only, so deleting a follower takes nothing else with
    // it.
    EXPECT_TRUE(Edits().deletions.empty());
    Record(parent).column.angle = 0.4;
    EXPECT_EQ(SendOne(Host::ElementEdited, parent), NoError);
    // Exactly one change: the deleted follower is no longer tried, and the remaining one is still
    // registered.
    ASSERT_EQ(Edits().changes.size(), 1u);
    EXPECT_EQ(Edits().changes[0].element, stays);
}

TEST_F(ElementSync, ATwoElementCycleEnds)
{
    const API_Guid a = Add(Host::ObjectElement);
    const API_Guid b = Add(Host::ObjectElement);
    // Each wants the other's angle plus 0.1, which no pair of angles can satisfy: 1.0 asks for
    // 1.1, that for 1.2, and so on. Only a stop in the add-on can end it.
    Follow(a, b, kHeading + std::string("<HeadingOffset>0.1</HeadingOffset>"));
    Follow(b, a, kHeading + std::string("<HeadingOffset>0.1</HeadingOffset>"));
    Open();
    Record(a).object.angle = 1.0;
    SendOne(Host::ElementEdited, a);
    EXPECT_LE(Edits().changes.size(), 2u);
    // No dropped events means that the cycle ended by itself and not because the host discarded
    // notifications.
    EXPECT_EQ(Host().Notifications().DroppedEvents(), 0u);
}

TEST_F(ElementSync, ACycleWithOffsetsDrivenByNotificationsEnds)
{
    const API_Guid a = Add(Host::ObjectElement);
    const API_Guid b = Add(Host::ObjectElement);
    // With an offset of 1 in both directions the positions never settle: a at 5 asks for b at 6,
    // which asks for a at 7.
    const std::string offset = std::string(kCartesian) + "<PositionOffset x=\"1\" y=\"0\" z=\"0\" />";
    Follow(a, b, offset);
    Follow(b, a, offset);
    Open();
    MoveObject(a, 5, 0);
    EXPECT_LE(Edits().changes.size(), 4u);
    EXPECT_EQ(Host().Notifications().DroppedEvents(), 0u);
    // Starts from the other element, so what ended the first round must not have left a state that
    // lets the next one run on. The bound of 8 includes the batch frames.
    const std::vector<GSErrCode> answers = Send(Host::ElementEdited, {b});
    EXPECT_LE(answers.size(), 8u) << "a later edit ends as well";
}

TEST_F(ElementSync, AChainFollowsWithinOneBatch)
{
    const API_Guid a = Add(Host::ObjectElement);
    const API_Guid b = Add(Host::ObjectElement);
    const API_Guid c = Add(Host::ObjectElement);
    const std::string offset = std::string(kCartesian) + "<PositionOffset x=\"1\" y=\"0\" z=\"0\" />";
    Follow(b, a, offset);
    Follow(c, b, offset);
    Open();
    // Only a is reported as edited, yet c has to move as well: x goes from 5 to 6 to 7, while y
    // stays 2 because its offset is 0.
    MoveObject(a, 5, 2);
    EXPECT_DOUBLE_EQ(Record(b).object.position.x, 6.0);
    EXPECT_DOUBLE_EQ(Record(c).object.position.x, 7.0);
    EXPECT_DOUBLE_EQ(Record(c).object.position.y, 2.0);
    EXPECT_EQ(Host().Notifications().DroppedEvents(), 0u);
}
