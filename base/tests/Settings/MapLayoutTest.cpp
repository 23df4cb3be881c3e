// The map layout placement: the worksheet found by the "worksheet" module data's
// name (else "KX Map layout"), the floor plan's trace reference turned into the
// placement and back, and the restore at the first library event after an open.
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "GS/Guid.h"
#include "support/SettingsFixture.h"

using namespace korvex::test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class MapLayoutTest : public SettingsFixture {
protected:
    // Adds a worksheet of that name and answers its id.
    API_Guid AddWorksheet(const std::string& name)
    {
        // Each sheet gets a fresh id, and the id rather than the name is what a trace reference
        // points to. The name is copied as UTF-16 units and must fit the fixed array of the
        // database info.
        HostProject::Worksheet sheet;
        sheet.info.type = Host::WorksheetDatabase;
        sheet.info.databaseId = GS::Guid::Generate().ToAPIGuid();
        const std::u16string units = GS::UniString::FromUtf8(name).Units();
        std::copy(units.begin(), units.end(), sheet.info.name);
        m_builder.Get().Worksheets().push_back(sheet);
        return sheet.info.databaseId;
    }

    // The floor plan traces the database at (x, y) turned by the angle.
    void Trace(const API_Guid& database, double x, double y, double angle, double fourth = 0.0)
    {
        // `database` is the one that holds the reference, here the floor plan, and
        // `referredDatabase` the one traced. The assignment replaces the list, so exactly one
        // reference exists afterwards, and it belongs in the builder's project before Open.
        Host::TraceReference reference;
        reference.database = m_builder.Get().FloorPlan().databaseId;
        reference.x = x;
        reference.y = y;
        reference.angle = angle;
        reference.fourth = fourth;
        reference.referredDatabase = database;
        m_builder.Get().Environment().traceReferences = {reference};
    }

    // Answers the open project's live reference, not a copy, so assigning to it stands for a move
    // made in the host. It throws if there is none.
    Host::TraceReference& Reference() { return Environment().traceReferences.at(0); }

    HostProject::ProjectBuilder m_builder;
};

} // namespace

TEST_F(MapLayoutTest, TheWorksheetIsFoundByTheStoredNameOrTheDefaultOne)
{
    const API_Guid map = AddWorksheet("KX Map layout");
    const API_Guid other = AddWorksheet("Cadastre");
    // With no rotation the placement is the reference minus the project offset: 3 - 1 = 2 for x
    // and 4 - 2 = 2 for y. The fourth value passes through unchanged.
    Trace(map, 3.0, 4.0, 0.0, 1.5);
    m_builder.Get().Environment().offset = {1.0, 2.0};
    Open(m_builder);

    Placement placement;
    EXPECT_EQ(ReadMapLayout(placement), NoError) << "no \"worksheet\" block: \"KX Map layout\"";
    EXPECT_DOUBLE_EQ(placement.x, 2.0);
    EXPECT_DOUBLE_EQ(placement.y, 2.0);
    EXPECT_DOUBLE_EQ(placement.fourth, 1.5);

    StoreModuleData(Project(), "worksheet", "<worksheet><name>Cadastre</name><id>7</id></worksheet>");
    // The two codes tell the steps apart: -4 means the worksheet was found but the plan traces
    // another database, -1 that no worksheet has the name. Cadastre exists, so this is -4 until
    // the reference points to it.
    EXPECT_EQ(ReadMapLayout(placement), -4) << "the floor plan traces another database";
    EXPECT_DOUBLE_EQ(placement.x, 0.0) << "a failed read gives zeros";
    Reference().referredDatabase = other;
    EXPECT_EQ(ReadMapLayout(placement), NoError);

    StoreModuleData(Project(), "worksheet", "<worksheet><name>Gone</name></worksheet>");
    EXPECT_EQ(ReadMapLayout(placement), -1);
    EXPECT_EQ(WriteMapLayout(placement), -1);
    StoreModuleData(Project(), "worksheet", "<worksheet><name></name></worksheet>");
    // The plan now traces Cadastre, so -4 proves that the lookup fell back to the default sheet
    // and found it; a search for an empty name would have given -1. Text that does not parse takes
    // the same fallback.
    EXPECT_EQ(ReadMapLayout(placement), -4) << "an empty name is the default one";
    StoreModuleData(Project(), "worksheet", "not xml");
    EXPECT_EQ(ReadMapLayout(placement), -4);
}

TEST_F(MapLayoutTest, AQuarterTurnWithAnOffsetRoundTrips)
{
    const API_Guid map = AddWorksheet("KX Map layout");
    Trace(map, 0.0, 0.0, 0.0);
    Open(m_builder);

    // Turned by a quarter, (10, 0) becomes (0, 10) in the host. The checks allow a tolerance
    // because the cosine of the double nearest pi/2 is not exactly zero.
    EXPECT_EQ(WriteMapLayout({10.0, 0.0, std::numbers::pi / 2, 2.5}), NoError);
    EXPECT_NEAR(Reference().x, 0.0, 1e-12);
    EXPECT_NEAR(Reference().y, 10.0, 1e-12) << "an x offset becomes a y offset";
    EXPECT_DOUBLE_EQ(Reference().fourth, 2.5);
    EXPECT_EQ(Reference().referredDatabase, map);

    // With an offset only the round trip is checked: whatever the write adds and turns, the read
    // must undo in reverse, so a change to one of them needs its counterpart in the other.
    Environment().offset = {100.0, 50.0};
    EXPECT_EQ(WriteMapLayout({10.0, -3.0, std::numbers::pi / 2, 2.5}), NoError);
    Placement placement;
    ASSERT_EQ(ReadMapLayout(placement), NoError);
    EXPECT_NEAR(placement.x, 10.0, 1e-9);
    EXPECT_NEAR(placement.y, -3.0, 1e-9);
    EXPECT_DOUBLE_EQ(placement.angle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(placement.fourth, 2.5);
    EXPECT_EQ(Project().CurrentDatabase().type, Host::FloorPlanDatabase) << "the current database is switched back";
}

TEST_F(MapLayoutTest, AMovedPlacementIsRestoredAtTheFirstLibraryEvent)
{
    const API_Guid map = AddWorksheet("KX Map layout");
    Trace(map, 5.0, 6.0, 0.25, 1.0);
    Open(m_builder);
    // A copy, since Reference() is about to be altered and the values at the open are needed for
    // comparison.
    const Host::TraceReference opened = Reference();

    Host().SendProjectEvent(Host::ProjectOpen);
    // The open event has recorded the placement, and these lines stand for a shift before the
    // libraries are reported. The list of changes is cleared afterwards so that it holds only what
    // the restore does.
    Reference().x = 50.0;
    Reference().angle = 1.0;
    Environment().changes.clear();
    Host().SendProjectEvent(Host::LibrariesChanged);
    EXPECT_THAT(Environment().changes, ElementsAre("CHRE"));
    EXPECT_NEAR(Reference().x, opened.x, 1e-9);
    EXPECT_NEAR(Reference().y, opened.y, 1e-9);
    EXPECT_DOUBLE_EQ(Reference().angle, opened.angle);

    Environment().changes.clear();
    // The reference is moved again to give a restore something to do; the empty list below then
    // shows that the recorded placement was used up by the first event.
    Reference().x = 70.0;
    Host().SendProjectEvent(Host::LibrariesChanged);
    EXPECT_THAT(Environment().changes, IsEmpty()) << "only the first library event after an open restores";
}

TEST_F(MapLayoutTest, TheRestoreWritesThePlansReferenceWhicheverDatabaseIsCurrent)
{
    const API_Guid map = AddWorksheet("KX Map layout");
    Trace(map, 5.0, 6.0, 0.25, 1.0);
    Open(m_builder);
    const Host::TraceReference opened = Reference();
    const Host::DatabaseInfo worksheet = Project().Worksheets().at(0).info;

    Host().SendProjectEvent(Host::ProjectOpen);
    Reference().x = 50.0;
    // The worksheet is made current before the event. The restore has to switch to the floor plan,
    // write there and switch back; writing to whichever database is current would touch or add a
    // reference of the worksheet.
    Project().SetCurrentDatabase(worksheet);
    Environment().changes.clear();
    Host().SendProjectEvent(Host::LibrariesChanged);
    EXPECT_THAT(Environment().changes, ElementsAre("CHRE"));
    ASSERT_EQ(Environment().traceReferences.size(), 1u) << "only the floor plan has a reference";
    EXPECT_EQ(Reference().database, Project().FloorPlan().databaseId);
    EXPECT_NEAR(Reference().x, opened.x, 1e-9);
    EXPECT_EQ(Reference().referredDatabase, map);
    EXPECT_EQ(Project().CurrentDatabase().databaseId, worksheet.databaseId) << "the worksheet is current again";
}

// Three opens, each with its own reason not to write: nothing moved, the current placement cannot
// be read to compare, and nothing valid was recorded at the open.
TEST_F(MapLayoutTest, AnUnchangedOrUnreadablePlacementIsLeftAlone)
{
    const API_Guid map = AddWorksheet("KX Map layout");
    Trace(map, 5.0, 6.0, 0.25);
    Open(m_builder);

    Host().SendProjectEvent(Host::ProjectOpen);
    Host().SendProjectEvent(Host::LibrariesChanged);
    EXPECT_THAT(Environment().changes, IsEmpty()) << "unchanged";

    Host().SendProjectEvent(Host::ProjectOpen);
    Reference().x = 50.0;
    Environment().failingCalls = {"GGRE"};
    Host().SendProjectEvent(Host::LibrariesChanged);
    EXPECT_THAT(Environment().changes, IsEmpty()) << "the current placement does not read";

    // The open event comes while the read still fails, and only then is the failure lifted. At the
    // library event the current x of 50 reads well, but there is no recorded placement to put
    // back, so it must stay.
    Host().SendProjectEvent(Host::ProjectOpen);
    Environment().failingCalls.clear();
    Host().SendProjectEvent(Host::LibrariesChanged);
    EXPECT_THAT(Environment().changes, IsEmpty()) << "zeros of a failed read at the open are not written";
    EXPECT_DOUBLE_EQ(Reference().x, 50.0);
}
