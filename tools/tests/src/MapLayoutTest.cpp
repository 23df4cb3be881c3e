// The map layout's placement: which worksheet it looks for, what the plan's trace
// reference of it reads as (relative to the offset the worksheet sees), and that a
// write changes the plan's reference whichever database is current.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <string>

#include "ACUtils.h"
#include "HostUtilsFixture.h"

namespace korvex::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;

// The 99s stand for values no test expects back, so a 0 in a field shows that the read wrote it
// and did not just leave the caller's variable alone.
struct Placement {
    double x = 99;
    double y = 99;
    double angle = 99;
    double fourth = 99;
};

// Two worksheets with different offsets, so that the numbers of a result tell which worksheet's
// offset went into it. The tests set the plan's trace reference by hand and then call the
// placement functions on it.
class MapLayout : public HostUtilsFixture {
protected:
    void SetUp() override
    {
        HostUtilsFixture::SetUp();
        m_plan = Project().FloorPlan();
        m_layout = AddWorksheet("KX Map layout");
        m_cadastre = AddWorksheet("Cadastre");
        // This general offset differs from both worksheets' own offsets below. A placement
        // computed with it would miss the expected numbers: in the first test x would be 4 + 5
        // instead of 4 - 10.
        Environment().offset = {-5, -5};
        Environment().databaseOffsets[m_layout.databaseId] = {10, 20};
        Environment().databaseOffsets[m_cadastre.databaseId] = {1, 2};
    }
    // Replaces the whole list with one reference from the plan to the given database, which is why
    // PlanReference can take entry 0.
    void PlanTraces(const Host::DatabaseInfo& traced, double x, double y, double angle, double fourth)
    {
        Environment().traceReferences = {{m_plan.databaseId, x, y, angle, fourth, traced.databaseId}};
    }
    int Read(Placement& placement)
    {
        return CACUtils::GetMapLayoutPlacement(placement.x, placement.y, placement.angle, placement.fourth);
    }
    const Host::TraceReference& PlanReference() { return Environment().traceReferences.at(0); }

    Host::DatabaseInfo m_plan;
    Host::DatabaseInfo m_layout;
    Host::DatabaseInfo m_cadastre;
};

TEST_F(MapLayout, WithoutModuleDataTheWorksheetIsKXMapLayout)
{
    PlanTraces(m_layout, 3, 4, std::numbers::pi / 2, 7);
    Placement read;
    ASSERT_EQ(Read(read), NoError);
    // The reference holds (3, 4) at a quarter turn. Turning that point back by the angle gives (4,
    // -3), and taking off the worksheet's offset (10, 20) gives (-6, -23). The sine and cosine of
    // the angle are not exact, hence the tolerance.
    EXPECT_THAT(read.x, DoubleNear(4 - 10, 1e-9));
    EXPECT_THAT(read.y, DoubleNear(-3 - 20, 1e-9));
    EXPECT_EQ(read.angle, std::numbers::pi / 2);
    EXPECT_EQ(read.fourth, 7);
    // The read needs the worksheet's offset, yet the database that was current before the call
    // must be current after it.
    EXPECT_EQ(Project().CurrentDatabase().databaseId, m_plan.databaseId);
}

TEST_F(MapLayout, ModuleDataNamesTheWorksheet)
{
    StoreModuleText("worksheet", "<worksheet><name>Cadastre</name></worksheet>");
    PlanTraces(m_cadastre, 3, 4, 0, 0);
    Placement read;
    ASSERT_EQ(Read(read), NoError);
    // With angle 0 the point is not turned, so only Cadastre's offset (1, 2) comes off and the
    // results can be compared exactly.
    EXPECT_EQ(read.x, 3 - 1);
    EXPECT_EQ(read.y, 4 - 2);

    // The stored text is there but lacks the element that is looked for. The lookup falls back to
    // the default worksheet, while the plan still traces Cadastre, so the answer is the mismatch
    // code and not a missing worksheet.
    StoreModuleText("worksheet", "<worksheet><title>Cadastre</title></worksheet>");
    EXPECT_EQ(Read(read), CACUtils::kOtherTracedDatabase) << "no name child keeps the default name";
}

TEST_F(MapLayout, FailuresLeaveAllFourZero)
{
    // One way to fail per row. The traced database is held as a pointer to a fixture member, and
    // failing names the host call that is made to fail, or is null when the data alone causes the
    // failure.
    struct Case {
        const char* name;
        const char* worksheetName;
        const Host::DatabaseInfo* traced;
        const char* failing;
        int result;
    };
    // An unlisted worksheet and a failing list give the same code, so a caller cannot tell the two
    // apart. A failing reference read instead passes the host's own error through.
    const std::vector<Case> cases = {
        {"no worksheet of that name", "Nowhere", &m_layout, nullptr, CACUtils::kDatabaseNotFound},
        {"the plan traces another database", "KX Map layout", &m_cadastre, nullptr, CACUtils::kOtherTracedDatabase},
        {"the trace reference cannot be read", "KX Map layout", &m_layout, "GGRE", APIERR_GENERAL},
        {"the worksheets cannot be listed", "KX Map layout", &m_layout, "GWDI", CACUtils::kDatabaseNotFound},
    };
    for (const Case& c : cases) {
        StoreModuleText("worksheet", std::string("<worksheet><name>") + c.worksheetName + "</name></worksheet>");
        PlanTraces(*c.traced, 3, 4, 0.5, 7);
        // The calls that fail are kept in the environment across rows. Without the clear, the GGRE
        // of the third row would still fail in the fourth.
        Environment().failingCalls.clear();
        if (c.failing != nullptr)
            Environment().failingCalls.insert(c.failing);
        // A new Placement per row starts at 99 again, so zeros left by the row before cannot
        // satisfy the checks.
        Placement read;
        EXPECT_EQ(Read(read), c.result) << c.name;
        EXPECT_EQ(read.x, 0) << c.name;
        EXPECT_EQ(read.y, 0) << c.name;
        EXPECT_EQ(read.angle, 0) << c.name;
        EXPECT_EQ(read.fourth, 0) << c.name;
    }
}

TEST_F(MapLayout, AWriteReadsBackAndChangesOnlyThePlansReference)
{
    PlanTraces(m_layout, 0, 0, 0, 0);
    // The angle is not 0, so the write has to turn the point one way and the read has to turn it
    // back. An error in either direction would show in x and y.
    ASSERT_EQ(CACUtils::SetMapLayoutPlacement(1.5, -2, 0.3, 7), NoError);
    Placement read;
    ASSERT_EQ(Read(read), NoError);
    EXPECT_THAT(read.x, DoubleNear(1.5, 1e-9));
    EXPECT_THAT(read.y, DoubleNear(-2, 1e-9));
    EXPECT_THAT(read.angle, DoubleNear(0.3, 1e-12));
    EXPECT_EQ(read.fourth, 7);

    // The second write starts from a worksheet that is neither the plan nor the map layout, so it
    // has to find both by itself and return here afterwards.
    Project().SetCurrentDatabase(m_cadastre);
    // The first write recorded its own change and switches. They are dropped so that the exact
    // lists below cover the second write alone.
    Environment().changes.clear();
    Environment().switches.clear();
    ASSERT_EQ(CACUtils::SetMapLayoutPlacement(4, 5, 0, 1), NoError);
    ASSERT_EQ(Environment().traceReferences.size(), 1u) << "only the plan has a reference";
    EXPECT_EQ(PlanReference().database, m_plan.databaseId);
    // At angle 0 the write adds the map layout's offset (10, 20), giving (14, 25). With the offset
    // of Cadastre, the current database, it would be (5, 7).
    EXPECT_EQ(PlanReference().x, 4 + 10);
    EXPECT_EQ(PlanReference().y, 5 + 20);
    EXPECT_EQ(PlanReference().referredDatabase, m_layout.databaseId);
    EXPECT_EQ(Project().CurrentDatabase().databaseId, m_cadastre.databaseId) << "the current database is back";
    EXPECT_THAT(Environment().changes, ElementsAre("CHRE"));
    // The plan is recorded as 1 and a worksheet as 7, so the list alone cannot tell the two
    // worksheets apart. The check of the current database above settles that the last switch went
    // back to Cadastre.
    EXPECT_THAT(Environment().switches, ElementsAre("CDAT 7", "CDAT 7", "CDAT 1", "CDAT 7"));
}

TEST_F(MapLayout, AWriteFailsWhenTheReferenceCannotBeRead)
{
    PlanTraces(m_layout, 3, 4, 0, 0);
    // The write has to read the existing reference before it changes it, so a failing read must
    // stop it before the change.
    Environment().failingCalls = {"GGRE"};
    Environment().changes.clear();
    EXPECT_EQ(CACUtils::SetMapLayoutPlacement(1, 1, 0, 0), APIERR_GENERAL);
    EXPECT_EQ(PlanReference().x, 3);
    // Other changes may be recorded here. What must not appear is the change of the reference
    // itself.
    for (const std::string& change : Environment().changes)
        EXPECT_NE(change, "CHRE");

    // The host answers again, so the second error can come only from the worksheet name that
    // matches nothing.
    Environment().failingCalls.clear();
    StoreModuleText("worksheet", "<worksheet><name>Nowhere</name></worksheet>");
    EXPECT_EQ(CACUtils::SetMapLayoutPlacement(1, 1, 0, 0), CACUtils::kDatabaseNotFound);
}

} // namespace
} // namespace korvex::test
