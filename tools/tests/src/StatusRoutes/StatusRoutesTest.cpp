// The status routes with the host behind them: the project events as the status
// counters see them, the selection read and set, the pens of the active pen table
// and the host's identity in the add-on information.
#include <gmock/gmock.h>

#include <cstring>
#include <limits>

#include <json/writer.h>

#include "Api/ApplicationTypes.h"
#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "ModuleState.h"
#include "Palette/CommandPalette.h"
#include "Runtime/ApplicationState.h"
#include "src/Handlers/ElementRouteFixture.h"
#include "StatusRoutes/StatusHandler.h"

namespace korvex::test {
namespace {

// Puts a project, a selection or application data into the test host, then checks what the status
// routes answer and what the status counters count. Pen tables and walls are built first and asked
// for through Get or Request, while the add-on information is also taken straight from the
// handler. ProjectEvents extends the fixture for the event handler: it initializes the add-on and
// works on the module's global flags, which it has to put back. Application data is global as
// well, so it is reset after each test.
class StatusRoutes : public ElementRouteTest {
protected:
    // The reset comes before the base class's TearDown. A test writes to the application state
    // through a reference, so its version numbers and language would otherwise still be there for
    // the next test.
    void TearDown() override
    {
        HostRuntime::ResetApplication();
        ElementRouteTest::TearDown();
    }
    StatusHandlerBase& Status() { return *m_addon->GetStatusHandler(); }

    // A pen table attribute with the pens (index, grey level, width, description).
    static HostProject::ProjectAttribute PenTable(const char* name, bool activeForModel,
        std::vector<Host::PenRecord> pens)
    {
        HostProject::ProjectAttribute table;
        table.record.header.type = Host::PenTableAttribute;
        table.record.penTable.activeForModel = activeForModel;
        table.name = GS::UniString::FromUtf8(name);
        table.pens = std::move(pens);
        // Fills the list up to 256 records. A pen's slot in the list is independent of its index:
        // in the "Model" table below, Pen(255, ...) is given fourth and lands in slot 3.
        table.pens.resize(256);
        return table;
    }
    // One grey level goes into all three colour channels, so a test that needs different channels
    // sets the colour afterwards.
    static Host::PenRecord Pen(Int16 index, double grey, double width, const char* description = "")
    {
        Host::PenRecord pen{index, {grey, grey, grey}, width, {}};
        std::strncpy(pen.description, description, sizeof pen.description);
        return pen;
    }
};

// The tools add-on's project-event handler, as the host calls it, observed through
// the status counters that opening, closing and settings changes count.
class ProjectEvents : public StatusRoutes {
protected:
    void SetUp() override
    {
        StatusRoutes::SetUp();
        // Initialize installs the add-on's own command, registered as the test add-on's.
        const HostRuntime::LoadedAddon& test = *Host().Find("KorvexTestAddon");
        // The command must be registered before Initialize runs. A failed ASSERT here or on the
        // next line leaves SetUp before the instance and the flags are set.
        ASSERT_EQ(Host().Commands().Register(test.Token(), test.Id(), FourCharCode("KXdq"), 1), NoError);
        ASSERT_EQ(Initialize(), NoError);
        // The fixture's add-on becomes the current instance, so that the counters the events
        // change are the ones Status() reads.
        Addon::SetInstance(m_addon.get());
        // An open is awaited and no project is open: from this state the first libraries event
        // opens the project.
        ToolsModule::Module().openPending = true;
        ToolsModule::Module().projectOpen = false;
    }
    void TearDown() override
    {
        // The global pointer is cleared before the base class's TearDown, so it doesn't outlast
        // the fixture's add-on. The palette and the two flags belong to the module, not to the
        // fixture, and would carry over into the next test.
        Addon::SetInstance(nullptr);
        ToolsModule::Module().palette.reset();
        ToolsModule::Module().openPending = true;
        ToolsModule::Module().projectOpen = false;
        StatusRoutes::TearDown();
    }
};

TEST_F(ProjectEvents, EachSequenceOpensClosesOrCountsAsTheHandlerReadsIt)
{
    struct Case {
        const char* why;
        std::vector<Host::ProjectEvent> events;
        bool open;
        int propertyChanges;
    };
    // The number is how far the counters move over the whole sequence. For loaded, new, loaded,
    // the first event opens (1), new only arms the next open, and the last event opens again (2).
    // Without the event in between, the second load finds nothing pending and the count stays at
    // 1. A close counts even when no project was open.
    const Case cases[] = {
        {"libraries loaded right after loading opens", {Host::LibrariesLoaded}, true, 1},
        {"a second one does nothing", {Host::LibrariesLoaded, Host::LibrariesLoaded}, true, 1},
        {"libraries changed opens as well", {Host::LibrariesChanged}, true, 1},
        {"new arms it again", {Host::LibrariesLoaded, Host::ProjectNew, Host::LibrariesLoaded}, true, 2},
        {"new and reset arms it again", {Host::LibrariesLoaded, Host::ProjectNewAndReset, Host::LibrariesLoaded}, true, 2},
        {"open arms it again", {Host::LibrariesLoaded, Host::ProjectOpen, Host::LibrariesLoaded}, true, 2},
        {"close without an open closes", {Host::ProjectClose}, false, 1},
        {"close after the open", {Host::LibrariesLoaded, Host::ProjectClose}, false, 2},
        {"preferences count as a settings change", {Host::PreferencesChanged}, false, 1},
        {"project information counts as a settings change", {Host::ProjectInfoChanged}, false, 1},
        {"save does nothing", {Host::ProjectSave}, false, 0},
    };
    for (const Case& c : cases) {
        // The cases share one module, so each starts again from the awaiting state. The counters
        // are not reset, which is why the checks below take differences from the values read here.
        ToolsModule::Module().openPending = true;
        ToolsModule::Module().projectOpen = false;
        const int properties = Status().GetStateCounter(StatusHandlerBase::PropertiesMember);
        const int pens = Status().GetStateCounter(StatusHandlerBase::PensMember);
        for (const Host::ProjectEvent event : c.events)
            Host().SendProjectEvent(event);
        EXPECT_EQ(ToolsModule::Module().projectOpen, c.open) << c.why;
        EXPECT_EQ(Status().GetStateCounter(StatusHandlerBase::PropertiesMember) - properties, c.propertyChanges) << c.why;
        // Pens and properties have to move in step, so both are held to the same expected number.
        EXPECT_EQ(Status().GetStateCounter(StatusHandlerBase::PensMember) - pens, c.propertyChanges) << c.why;
    }
}

TEST_F(ProjectEvents, ASelectionChangeCountsSelection)
{
    Host::WallData wall;
    const API_Guid guid = builder.AddWall(wall);
    Open();
    // Read after Open, so that anything counted while opening isn't taken for the selection
    // change.
    const int before = Status().GetStateCounter(StatusHandlerBase::SelectionMember);
    Host().Select({guid});
    EXPECT_EQ(Status().GetStateCounter(StatusHandlerBase::SelectionMember), before + 1);
}

TEST_F(StatusRoutes, TheSelectionIsReadAndSetThroughTheHost)
{
    Host::WallData wall;
    const API_Guid first = builder.AddWall(wall);
    const API_Guid second = builder.AddWall(wall);
    builder.Select({first});
    Open();
    // The answer groups the elements by type and uses each GUID as a member name, which is why
    // isMember is asked and not an array searched.
    Json::Value selection = Get("selection");
    ASSERT_TRUE(selection.isObject()) << selection;
    EXPECT_TRUE(selection["wall"].isMember(GuidString(first))) << selection;
    EXPECT_FALSE(selection["wall"].isMember(GuidString(second))) << selection;

    // A POST takes an array of GUIDs for each type, unlike the object a GET returns. The new
    // selection replaces the old one: afterwards the host holds the second wall alone, though the
    // first was selected before.
    const HttpResponse set = Request("POST", "selection", R"({"wall": [")" + GuidString(second) + R"("]})");
    EXPECT_EQ(set.status, 200) << set.body;
    EXPECT_THAT(Project().Selection(), testing::ElementsAre(second));
}

TEST_F(StatusRoutes, ASelectionTheHostRefusesAnswersFailedToSetSelectionWithTheHostsCode)
{
    Open();
    // The framework shows what failed on the main thread, with the host's code.
    ExpectAlert();
    // The JSON is well formed and only the GUID is bad, so the failure comes from setting the
    // selection, with APIERR_BADID as its code.
    const HttpResponse set = Request("POST", "selection", R"({"wall": ["not a guid"]})");
    EXPECT_EQ(set.status, 500);
    EXPECT_THAT(set.head, testing::StartsWith("HTTP/1.1 500 Failed to set selection\r\n"));
    // Stops the test when there is no alert, since the next lines read entry 0.
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_THAT(Alerts()[0].second, testing::HasSubstr("Failed to set selection")) << Alerts()[0].second;
    EXPECT_THAT(Alerts()[0].second, testing::HasSubstr(std::to_string(APIERR_BADID))) << Alerts()[0].second;
}

TEST_F(StatusRoutes, PensComeFromTheTableActiveForTheModel)
{
    std::string longDescription(128, 'd');
    // The inactive table is added first and also has a pen 1, with another width and text. Taking
    // the first table, or mixing the two, would show in pens[0].
    Project().AddAttribute(PenTable("Layout", false, {Pen(1, 1.0, 9.0, "other table")}));
    Project().AddAttribute(PenTable("Model", true,
        {Pen(1, 0.5, 0.25, "half"), Pen(0, 1.0, 1.0, "index zero"), Pen(256, 1.0, 1.0, "index 256"),
            Pen(255, 1.0, 0.5, "last")}));
    // The description fills its field without a NUL: exactly its 128 bytes are read.
    Host::PenRecord full = Pen(3, 0.0, 0.1);
    std::memcpy(full.description, longDescription.data(), sizeof full.description);
    // Attribute index 2 is the "Model" table, the second one added; attribute indices start at 1.
    Project().FindAttribute(Host::PenTableAttribute, 2)->pens[2] = full;
    const Json::Value pens = Get("pens");
    ASSERT_TRUE(pens.isArray()) << pens;
    // The answer has one entry for each index from 1 to 255, and pen n stands at position n - 1.
    // Pen 255, given fourth in the table, is therefore found at pens[254].
    ASSERT_EQ(pens.size(), 255u);
    EXPECT_EQ(pens[0]["id"], 1);
    EXPECT_EQ(pens[0]["r"], 127) << "0.5 times 255 is truncated";
    EXPECT_EQ(pens[0]["g"], 127);
    EXPECT_EQ(pens[0]["width"], 0.25);
    EXPECT_EQ(pens[0]["descr"], "half");
    EXPECT_EQ(pens[1]["id"], 0) << "a pen the table lacks";
    EXPECT_EQ(pens[2]["descr"], longDescription);
    EXPECT_EQ(pens[254]["id"], 255);
    EXPECT_EQ(pens[254]["r"], 255);
    // Index 0 has no place in the answer, so its description must not turn up at any position.
    for (const Json::Value& pen : pens)
        EXPECT_NE(pen["descr"], "index zero");
}

TEST_F(StatusRoutes, PenColoursOutsideTheHostsRangeAnswerTheNearestEnd)
{
    Host::PenRecord bright = Pen(1, 0.0, 0.3);
    // Converting a floating-point value that doesn't fit the integer type, or a NaN, is undefined
    // in C++, so the range has to be settled before the conversion. Here 1e12 ends at 255, -4.0 at
    // 0 and the NaN at 0.
    bright.color = {1e12, -4.0, std::numeric_limits<double>::quiet_NaN()};
    Host::PenRecord extreme = Pen(2, 0.0, 0.3);
    // The infinity and -1e300 go to the ends as well. 1.0000001 lies barely above the range: times
    // 255 it is about 255.00003, and the answer is 255.
    extreme.color = {std::numeric_limits<double>::infinity(), -1e300, 1.0000001};
    Project().AddAttribute(PenTable("Model", true, {bright, extreme}));
    const Json::Value pens = Get("pens");
    ASSERT_EQ(pens.size(), 255u) << pens;
    EXPECT_EQ(pens[0]["r"], 255);
    EXPECT_EQ(pens[0]["g"], 0);
    EXPECT_EQ(pens[0]["b"], 0) << "not a number";
    EXPECT_EQ(pens[1]["r"], 255);
    EXPECT_EQ(pens[1]["g"], 0);
    EXPECT_EQ(pens[1]["b"], 255);
}

TEST_F(StatusRoutes, WithoutATableActiveForTheModelThereAreNoPens)
{
    // Pens exist here, but in a table that isn't active for the model. The answer is then null,
    // not an empty array.
    Project().AddAttribute(PenTable("Layout", false, {Pen(1, 1.0, 9.0)}));
    EXPECT_TRUE(Get("pens").isNull());
}

TEST_F(StatusRoutes, TheSearchForTheActivePenTableEndsAtTheLast16BitIndex)
{
    // A host that counts more pen tables than 16-bit indices reach: none past
    // 32767 is asked for (the next index would wrap to -32768).
    HostProject::ProjectAttribute table;
    table.record.header.type = Host::PenTableAttribute;
    table.name = GS::UniString::FromUtf8("Layout");
    // Counting from 0 to 32767 adds 32768 tables, one more than the largest 16-bit index. None is
    // active for the model, so the search can't end early.
    for (int i = 0; i <= 32767; ++i)
        Project().AddAttribute(table);
    ASSERT_EQ(Project().AttributeCount(Host::PenTableAttribute), 32768);
    EXPECT_TRUE(Get("pens").isNull());
    // The trailing space closes the type number; without it, calls for a type whose number merely
    // begins with the same digits would be counted too.
    const std::string prefix = "ACAPI_Attribute_Get " + std::to_string(Host::PenTableAttribute) + " ";
    const std::vector<std::string> asked = Project().Catalogue().CallsStartingWith(prefix);
    // Indices start at 1, so 32767 requests reach from 1 to 32767 and the last table is left out.
    ASSERT_EQ(asked.size(), 32767u);
    EXPECT_EQ(asked.front(), prefix + "1");
    EXPECT_EQ(asked.back(), prefix + "32767");
}

TEST_F(StatusRoutes, AddonInfoNamesTheHostByItsApplicationKind)
{
    HostRuntime::ApplicationState& application = HostRuntime::Application();
    application.info.mainVersion = 21;
    application.info.releaseVersion = 3;
    application.info.buildNumber = 5010;
    std::strcpy(application.info.language, "CZE");
    // One byte in the host's code page: 0xE8 is U+010D in Windows-1250, which the answer must give
    // as the two UTF-8 bytes C4 8D.
    std::strcpy(application.info.partnerId, "P\xE8");
    struct Case {
        const char* why;
        Int32 kind;
        bool fails;
        const char* server;
    };
    const Case cases[] = {
        {"the full program", Host::ApplicationFull, false, "ArchiCAD"},
        {"any other kind", Host::ApplicationEngine, false, "3D Engine"},
        {"a failed request", Host::ApplicationFull, true, "ArchiCAD"},
    };
    Open();
    for (const Case& c : cases) {
        application.info.kind = c.kind;
        // The failure is never taken back, so the failing case has to stay last in the table. The
        // routed request after the loop relies on it still being set.
        if (c.fails)
            Project().Environment().failingCalls.insert("Host_GetApplicationInfo");
        Json::Value info;
        // The cast to a reference throws if the add-on's handler is of another type. The method
        // returns false when the host's request fails, yet still fills in what it knows.
        EXPECT_EQ(dynamic_cast<StatusHandler&>(Status()).DoGetAddonInfo(info), !c.fails) << c.why;
        EXPECT_EQ(info["SERVER"], c.server) << c.why;
        EXPECT_TRUE(info.isMember("VERSION") && info.isMember("BUILD") && info.isMember("NAME")) << c.why;
        if (c.fails) {
            // The four members are SERVER, VERSION, BUILD and NAME; no SERVER_ detail may appear
            // when the host gave none.
            EXPECT_EQ(info.size(), 4u) << info;
            continue;
        }
        EXPECT_EQ(info["SERVER_VERSION"], 21) << c.why;
        EXPECT_EQ(info["SERVER_RELEASE"], 3) << c.why;
        EXPECT_EQ(info["SERVER_BUILD"], 5010) << c.why;
        EXPECT_EQ(info["SERVER_LANGUAGE"], "CZE") << c.why;
        EXPECT_EQ(info["SERVER_PARTNER_ID"], "P\xC4\x8D") << "the host's code page (Windows-1250)";
    }
    // The info read at start-up stays cached: a new software version has it read
    // again, now with the host's request failing.
    m_addon->SetSoftwareVersion(L"21");
    const Json::Value routed = Get("addon");
    EXPECT_EQ(routed["SERVER"], "ArchiCAD");
    EXPECT_TRUE(routed["partial"].asBool()) << "the route marks the failed request";
}

} // namespace
} // namespace korvex::test
