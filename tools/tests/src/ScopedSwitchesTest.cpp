// The scoped switches of the current database and the drawing scale: what they
// change in the host, what they revert when the scope ends (also by an
// exception), and what they log when the host refuses.
#include <gmock/gmock.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostUtils/TACUseDatabase.h"
#include "HostUtils/TACUseScale.h"
#include "HostUtilsFixture.h"

namespace korvex::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// The values are positions in m_databases, which SetUp fills in the same order. Changing one means
// changing the other.
enum Database { Plan, SheetA, SheetB };

// One run of the switch. The calls in failingBefore fail from the constructor on, those in
// failingInside only once the scope has been entered, so a row can break the switch or just the
// revert. switches lists what the host carried out; a refused call is not in it.
struct DatabaseCase {
    const char* name;
    Database start;
    std::optional<Database> wanted; // by record; none: by type 1
    std::set<std::string> failingBefore;
    std::set<std::string> failingInside;
    bool throwInside;
    std::vector<std::string> switches;
    Database inside;
    Database after;
    const char* logged; // null: no error logged
};

class ScopedSwitches : public HostUtilsFixture {
protected:
    void SetUp() override
    {
        HostUtilsFixture::SetUp();
        m_databases = {Project().FloorPlan(), AddWorksheet("A"), AddWorksheet("B")};
    }
    // Finds the current database by comparing ids and gives its position. If it is none of the
    // three, the test is marked as failed and Plan is returned just to have a value.
    Database Current()
    {
        for (int i = Plan; i <= SheetB; ++i)
            if (Project().CurrentDatabase().databaseId == m_databases[i].databaseId)
                return static_cast<Database>(i);
        ADD_FAILURE() << "no known database is current";
        return Plan;
    }
    // The start database is set first and the recorded switches cleared after it, so the
    // preparation does not show up in the list. The new log keeps messages of earlier cases out of
    // the check.
    void Reset(Database start, const std::set<std::string>& failing)
    {
        Project().SetCurrentDatabase(m_databases[start]);
        Environment().switches.clear();
        Environment().failingCalls = failing;
        CKXLogger::ReinitializeForTests();
    }
    // Every error text the tests expect starts with "Failed", so its absence stands for a run
    // without errors.
    void ExpectLogged(const char* logged, const char* name)
    {
        if (logged == nullptr)
            EXPECT_THAT(Logged(), Not(HasSubstr("Failed"))) << name;
        else
            EXPECT_THAT(Logged(), HasSubstr(logged)) << name;
    }
    std::vector<Host::DatabaseInfo> m_databases;
};

TEST_F(ScopedSwitches, TheDatabaseSwitchRevertsOnlyWhatItChanged)
{
    // The rows below keep pointers into these strings, so the strings are named variables that
    // live as long as the table.
    const std::string general = std::to_string(APIERR_GENERAL);
    const std::string revertFailed = "Failed to revert current database, err: " + general;
    const std::string switchFailed = "Failed to switch current database, err: " + general;
    const std::string readFailed = "Failed to get current database, err: " + general;
    // Going from worksheet A to worksheet B records "CDAT 7" twice, once there and once back. The
    // type is the same for both, so the database found inside and after the scope shows that the
    // right record was chosen. When the wanted one is current already, there is no switch and no
    // revert.
    const std::vector<DatabaseCase> cases = {
        {"the plan is current already", Plan, {}, {}, {}, false, {}, Plan, Plan, nullptr},
        {"a worksheet is current: switched and reverted", SheetA, {}, {}, {}, false, {"CDAT 1", "CDAT 7"}, Plan, SheetA,
            nullptr},
        {"an exception leaves the scope: still reverted", SheetA, {}, {}, {}, true, {"CDAT 1", "CDAT 7"}, Plan, SheetA,
            nullptr},
        {"a failed switch is logged and nothing reverted", SheetA, {}, {"CDAT"}, {}, false, {}, SheetA, SheetA,
            switchFailed.c_str()},
        {"a failed read switches nothing", SheetA, {}, {"GDAT"}, {}, false, {}, SheetA, SheetA, readFailed.c_str()},
        {"a failed revert is logged", SheetA, {}, {}, {"CDAT"}, false, {"CDAT 1"}, Plan, Plan, revertFailed.c_str()},
        {"a wanted record by its unique id", SheetA, SheetB, {}, {}, false, {"CDAT 7", "CDAT 7"}, SheetB, SheetA, nullptr},
        {"the wanted record is current already", SheetB, SheetB, {}, {}, false, {}, SheetB, SheetB, nullptr},
        {"the plan wanted by record from a worksheet", SheetB, Plan, {}, {}, false, {"CDAT 1", "CDAT 7"}, Plan, SheetB,
            nullptr},
    };
    for (const DatabaseCase& c : cases) {
        Reset(c.start, c.failingBefore);
        try {
            // The optional picks one of two constructors at run time and still ends with the try
            // block. On an exception it is destroyed before the handler is entered, so the revert
            // has been done by the time of the checks below.
            std::optional<TACUseDatabase> use;
            if (c.wanted)
                use.emplace(m_databases[*c.wanted]);
            else
                use.emplace(1);
            EXPECT_EQ(Current(), c.inside) << c.name;
            // Added after the constructor has run, so that the switch succeeds and its revert is
            // the call that fails.
            Environment().failingCalls.insert(c.failingInside.begin(), c.failingInside.end());
            if (c.throwInside)
                throw std::runtime_error("leaves the scope");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(Current(), c.after) << c.name;
        EXPECT_EQ(Environment().switches, c.switches) << c.name;
        ExpectLogged(c.logged, c.name);
    }
}

// Like the database cases, but each run starts from scale 100, and after is the scale once the
// scope has ended.
struct ScaleCase {
    const char* name;
    double scale;
    std::set<std::string> failingBefore;
    std::set<std::string> failingInside;
    std::vector<std::string> switches;
    double after;
    const char* logged;
};

TEST_F(ScopedSwitches, TheScaleSwitchRevertsOnlyANewScaleItSet)
{
    const std::string general = std::to_string(APIERR_GENERAL);
    const std::string readFailed = "Failed to get current drawing scale, err: " + general;
    const std::string setFailed = "Failed to set drawing scale, err: " + general;
    const std::string revertFailed = "Failed to revert drawing scale, err: " + general;
    // The host records the scale with six decimals, which is what to_string produces for a double.
    const std::string fifty = "CDRS " + std::to_string(50.0);
    const std::string hundred = "CDRS " + std::to_string(100.0);
    // Unlike the database switch, the scale is set even when it is current already, but then it is
    // not set a second time. When the old scale could not be read, the new one is still set and
    // stays at 50, because there is no value to go back to.
    const std::vector<ScaleCase> cases = {
        {"a new scale is set and reverted", 50.0, {}, {}, {fifty, hundred}, 100.0, nullptr},
        {"the current scale is set and not reverted", 100.0, {}, {}, {hundred}, 100.0, nullptr},
        {"a failed read leaves nothing to revert", 50.0, {"GSCL"}, {}, {fifty}, 50.0, readFailed.c_str()},
        {"a failed set is logged", 50.0, {"CDRS"}, {}, {}, 100.0, setFailed.c_str()},
        {"a failed revert is logged", 50.0, {}, {"CDRS"}, {fifty}, 50.0, revertFailed.c_str()},
    };
    for (const ScaleCase& c : cases) {
        // Some rows leave the scale at 50, so it is put back to 100 each time, before Reset clears
        // the switch list and sets the failing calls.
        Project().SetDrawingScale(100.0);
        Reset(Plan, c.failingBefore);
        {
            // The object needs a name: an unnamed one would end with its own statement, and the
            // revert would run before the failing calls are added.
            const TACUseScale use(c.scale);
            Environment().failingCalls.insert(c.failingInside.begin(), c.failingInside.end());
        }
        EXPECT_EQ(Project().DrawingScale(), c.after) << c.name;
        EXPECT_EQ(Environment().switches, c.switches) << c.name;
        ExpectLogged(c.logged, c.name);
    }
}

} // namespace
} // namespace korvex::test
