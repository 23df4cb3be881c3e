// Packages whose ".metadata" asks for a worksheet: found or made before the first
// file, shown as the current window, described in the module data, and a new
// one tracing the floor plan; and what a failing step leaves.
#include <gmock/gmock.h>

#include <algorithm>
#include <optional>

#include "Api/ErrorCodes.h"
#include "Api/WorksheetTypes.h"
#include "Config/KXLogger.h"
#include "GS/UniString.h"
#include "PackageFixture.h"
#include "support/ScopedConfigFile.h"
#include "support/ScopedEnvironment.h"

namespace korvex::test {
namespace {

using testing::Contains;
using testing::HasSubstr;

// The name and the trace text go into the XML unescaped, so callers must pass text without markup
// characters. The offsets 10 and 20, scale 2, floor 1 and hidden state are fixed here, and the
// trace expectations in the tests are worked out from them.
std::string Metadata(const std::string& name, const std::string& traceText)
{
    return "<metadata><worksheet><name>" + name + "</name><id>W-1</id>"
           "<trace offset-x=\"10\" offset-y=\"20\" scale=\"2\" floor=\"1\" show=\"false\">" + traceText +
           "</trace></worksheet><projection><epsg>5514</epsg></projection></metadata>";
}

// Each helper looks at the project of the running test, so results of several ProcessMetadata
// calls in one test add up.
class WorksheetPackages : public PackageFixture {
protected:
    // The module data stored under the name, as text; empty when none.
    std::string StoredModuleData(const std::u16string& name)
    {
        // Only the name half of the key is compared, and the first match with bytes wins. An entry
        // without bytes is passed over, so a result of "" means either nothing stored or empty
        // text stored.
        for (const auto& [key, data] : Project().ModuleData())
            if (key.second == name && data.bytes)
                return *data.bytes;
        return "";
    }

    TProcessFilesResult ProcessMetadata(const std::string& folderName, const std::string& metadata)
    {
        // The folder name must differ between calls in one test, while the worksheet's name comes
        // from the metadata alone. That lets two packages ask for the same sheet.
        const fs::path folder = NewFolder(folderName);
        Write(folder / "map.metadata", metadata);
        // A second file stands beside the metadata, so the package does not consist of its
        // description only. Its bytes are plain text, not an image.
        Write(folder / "note.PNG", "unknown");
        return Process(folder);
    }

    int WorksheetsNamed(const std::string& name)
    {
        // Counting instead of stopping at the first match lets a sheet made twice under one name
        // show up as 2.
        int count = 0;
        for (const HostProject::Worksheet& sheet : Project().Worksheets())
            count += GS::UniString(std::u16string(sheet.info.name)).ToUtf8() == name ? 1 : 0;
        return count;
    }
};

TEST_F(WorksheetPackages, ANewWorksheetIsMadeCurrentDescribedAndTracesTheFloorPlan)
{
    // A project offset other than zero makes the subtraction in the trace visible. It has to be
    // set before the package is processed.
    Project().Environment().offset = Host::Coord{100, 200};
    ProcessMetadata("first", Metadata("Map", "current"));
    EXPECT_EQ(WorksheetsNamed("Map"), 1);
    EXPECT_EQ(GS::UniString(std::u16string(Project().CurrentDatabase().name)).ToUtf8(), "Map");
    EXPECT_THAT(Project().Environment().switches, Contains("CHWD Map"));
    EXPECT_THAT(StoredModuleData(u"worksheet"), HasSubstr("<name>Map</name>"));
    EXPECT_THAT(StoredModuleData(u"projection"), HasSubstr("<epsg>5514</epsg>"));

    // The size is asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(Project().TraceSetups().size(), 1u);
    const Host::TraceSetup& setup = Project().TraceSetups()[0];
    EXPECT_EQ(setup.referenceDatabase, Project().FloorPlan().databaseId);
    EXPECT_EQ(setup.targetDatabase, Project().CurrentDatabase().databaseId);
    // The trace offset is the project's offset less the one in the metadata: 100 - 10 = 90 for x
    // and 200 - 20 = 180 for y.
    EXPECT_DOUBLE_EQ(setup.offsetX, 100 - 10);
    EXPECT_DOUBLE_EQ(setup.offsetY, 200 - 20);
    EXPECT_DOUBLE_EQ(setup.scale, 2);
    EXPECT_EQ(setup.floor, 1);
    EXPECT_FALSE(setup.show);
    EXPECT_TRUE(setup.activated);
    // The ghost colour is half transparent and the view colour opaque, though the metadata names
    // neither: both come from the code that fills the setup.
    EXPECT_DOUBLE_EQ(setup.ghostColour.a, 0.5);
    EXPECT_DOUBLE_EQ(setup.viewColour.a, 1.0);
    EXPECT_TRUE(std::all_of(std::begin(setup.visibility), std::end(setup.visibility), [](bool on) { return on; }));
}

TEST_F(WorksheetPackages, ASecondPackageReusesTheWorksheetAndLeavesItsTraceAlone)
{
    ProcessMetadata("first", Metadata("Map", "current"));
    ProcessMetadata("second", Metadata("Map", "current"));
    EXPECT_EQ(WorksheetsNamed("Map"), 1);
    EXPECT_EQ(Project().TraceSetups().size(), 1u) << "an existing worksheet keeps its trace";
    // The switch is recorded once for each package, so the reused sheet is still made current the
    // second time, while the counts of sheets and traces stay at 1.
    EXPECT_EQ(std::count(Project().Environment().switches.begin(), Project().Environment().switches.end(), "CHWD Map"), 2);
}

TEST_F(WorksheetPackages, OnlyTheExactTextCurrentTracesTheFloorPlan)
{
    // With a capital C the trace is still set up, but its reference database stays the null
    // identifier instead of the floor plan's.
    ProcessMetadata("capital", Metadata("Other", "Current"));
    ASSERT_EQ(Project().TraceSetups().size(), 1u);
    EXPECT_EQ(Project().TraceSetups()[0].referenceDatabase, API_Guid{});
}

TEST_F(WorksheetPackages, WithoutATraceTheWorksheetIsOnlyMadeCurrent)
{
    // This metadata has a worksheet name only, without an id, trace or projection. The sheet is
    // made and shown, yet no worksheet description is stored.
    ProcessMetadata("plain", "<metadata><worksheet><name>Bare</name></worksheet></metadata>");
    EXPECT_EQ(WorksheetsNamed("Bare"), 1);
    EXPECT_THAT(Project().Environment().switches, Contains("CHWD Bare"));
    EXPECT_TRUE(Project().TraceSetups().empty());
    EXPECT_EQ(StoredModuleData(u"worksheet"), "");
}

TEST_F(WorksheetPackages, AFailingWindowSwitchEndsTheStepWithoutStoring)
{
    // The failure is set and the alert announced before the run, since both take effect during it.
    // The sheet is made before the window switch and therefore remains, while the trace and the
    // description come later and are not reached.
    Project().Environment().failingCalls.insert("CHWD");
    ExpectAlert();
    ProcessMetadata("failing", Metadata("Map", "current"));
    EXPECT_EQ(WorksheetsNamed("Map"), 1);
    EXPECT_TRUE(Project().TraceSetups().empty());
    EXPECT_EQ(StoredModuleData(u"worksheet"), "");
}

// A step of the worksheet that fails: the floor plan cannot be read, the
// worksheet cannot be made, the base add-on cannot store the description (the
// trace of a new worksheet after it still makes the step succeed; an existing
// worksheet has no step after it). What is made, and what the user is told.
class WorksheetFailures : public WorksheetPackages {
protected:
    // Normal lines reach the console too.
    ScopedConfigFile m_config{"consoleLog=2\nfileLog=0\n"};
};

// All rows run in one project, so sheets, switches, traces and alerts pile up from row to row.
// Each row compares either a total for its own sheet name or the growth since the row began.
TEST_F(WorksheetFailures, AFailingStepLeavesNothingHalfMadeAndTellsTheUser)
{
    // The user sees this same text whichever of the steps fails, so the rows are told apart by
    // what is left in the project.
    const std::string failedStep = "Error while processing HandleCustomUserMessage ECreateWorksheet err: -5";
    // The worksheets and switches are totals for the row's sheet name, the traces only those added
    // by the row. A null failingCall means that no host call fails.
    struct Row {
        const char* why;
        std::string sheet;
        const char* failingCall;
        bool baseFails;
        int worksheets;
        int switches;
        std::size_t traces;
        std::vector<std::pair<std::string, std::string>> alerts;
        bool storeLogged;
    };
    // The order matters: the last row needs the sheet "Kept" made by the row before it. That sheet
    // then counts 1 worksheet and 2 switches, one from each row, and gains no second trace.
    // Without a later step that succeeds, the storing error reaches the user this time.
    const Row rows[] = {
        {"the floor plan is not read", "Plan", "GDAT", false, 0, 0, 0, {{"Error", failedStep}}, false},
        {"the worksheet is not made", "Made", "NDAT", false, 0, 0, 0, {{"Error", failedStep}}, false},
        {"a new worksheet whose description is not stored", "Kept", nullptr, true, 1, 1, 1, {}, true},
        {"the same worksheet again, its description not stored", "Kept", nullptr, true, 1, 2, 0, {{"Error", failedStep}},
            false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        if (row.failingCall != nullptr)
            Project().Environment().failingCalls.insert(row.failingCall);
        // The setting lives for one pass of the loop, so a failing base add-on does not carry over
        // into the next row.
        const ScopedEnvironment base("KORVEX_FAKE_BASE",
            row.baseFails ? std::optional<std::string>("error:" + std::to_string(APIERR_GENERAL)) : std::nullopt);
        // Alerts have to be announced before the run, one call for each that the row expects.
        for (std::size_t alert = 0; alert < row.alerts.size(); ++alert)
            ExpectAlert();
        // Sizes taken before the run mark where this row's alerts and traces begin.
        const std::size_t shown = Alerts().size();
        const std::size_t traces = Project().TraceSetups().size();
        // The third row logs a storing failure and the fourth expects none, so the console text
        // has to start afresh for each row.
        CKXLogger::ReinitializeForTests();

        ProcessMetadata(row.sheet, Metadata(row.sheet, "current"));
        // Cleared right after the run; otherwise the failure of the first row would also stop the
        // rows that follow.
        Project().Environment().failingCalls.clear();

        EXPECT_EQ(WorksheetsNamed(row.sheet), row.worksheets);
        EXPECT_EQ(std::count(Project().Environment().switches.begin(), Project().Environment().switches.end(),
                      "CHWD " + row.sheet),
            row.switches);
        EXPECT_EQ(Project().TraceSetups().size() - traces, row.traces);
        // Every row fails at storing or earlier, so the description is missing in all of them.
        EXPECT_EQ(StoredModuleData(u"worksheet"), "") << "nothing described";
        const auto alerts = Alerts();
        const std::vector<std::pair<std::string, std::string>> since(alerts.begin() + shown, alerts.end());
        EXPECT_EQ(since, row.alerts);
        const std::string console = CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText());
        // Comparing the search result with the flag checks both directions: the line must be there
        // when expected and absent when not.
        EXPECT_EQ(console.find("Storing the worksheet's module data failed: " + std::to_string(APIERR_GENERAL)) !=
                std::string::npos,
            row.storeLogged)
            << console;
    }
}

TEST_F(WorksheetPackages, ModuleDataWithoutANameLeavesTheModuleEntryOut)
{
    // An empty name is a valid key of its own: the text is found again under the empty name, and a
    // named entry is stored separately. Each call answers 0 when it has stored.
    EXPECT_EQ(FileProcessor::StoreModuleData("<x/>", L""), 0);
    EXPECT_EQ(StoredModuleData(u""), "<x/>");
    EXPECT_EQ(FileProcessor::StoreModuleData("<y/>", L"named"), 0);
    EXPECT_EQ(StoredModuleData(u"named"), "<y/>");
}

} // namespace
} // namespace korvex::test
