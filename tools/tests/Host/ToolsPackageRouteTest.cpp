// Packages through the loaded KorvexTools.apx: zips posted to the add-on's files
// route "process" over loopback, with the port and access token the add-on gave
// the bridge, as the web interface sends what it downloaded. The host's main
// thread (the test's) serves the creation steps and the placements while the
// route's worker processes the folder; the answer, the model and what the host
// and the fake base add-on were asked show that the whole path works.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <json/json.h>

#include "DG/DialogScript.h"
#include "GS/Guid.h"
#include "LocalizedToolsFixture.h"
#include "Project/ProjectJson.h"
#include "Runtime/InterfaceState.h"
#include "Runtime/UtilityState.h"
#include "support/HostLoopPump.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedEnvironment.h"
#include "support/ZipBuilder.h"

using namespace korvex::test;
using testing::Contains;
using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The route's answer while an operation runs, and how often a package is offered.
const char* const kBusy = "Busy with another file";
constexpr int kBusyAttempts = 1000;

// The fake base add-on's module id, which owns the module data it stores.
constexpr Int32 kDeveloperId = 1263489624;
constexpr Int32 kBaseLocalId = 2;

// One LINE from (0, 0) to (2000, 1000) millimetres.
const char* const kLineDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n2000\n21\n1000\n31\n0\n"
                             "0\nENDSEC\n0\nEOF\n";
const char* const kTwoLineSvg = "<drawing><svg units=\"1000\"><line x2=\"1\" y2=\"1\"/>"
                                "<line x1=\"2\" x2=\"3\" y2=\"1\"/></svg></drawing>";

// A ".metadata" asking for the worksheet "Map" known by the id, tracing the floor plan.
std::string TracedMap(const std::string& id)
{
    return "<metadata><worksheet><name>Map</name><id>" + id + "</id>"
           "<trace offset-x=\"10\" offset-y=\"20\" scale=\"2\" floor=\"1\">current</trace>"
           "</worksheet><projection><epsg>5514</epsg></projection></metadata>";
}

class ToolsPackageRoute : public LocalizedToolsFixture {
protected:
    void SetUp() override
    {
        LocalizedToolsFixture::SetUp();
        // Every made box lies in the view: no offer to zoom to it.
        HostRuntime::Interface() = {};
        HostRuntime::Interface().zoom = {-1e6, -1e6, 1e6, 1e6};
        HostRuntime::Utilities() = {};
    }
    void TearDown() override
    {
        LocalizedToolsFixture::TearDown();
        HostRuntime::Interface() = {};
        HostRuntime::Utilities() = {};
    }

    HostProject::Project& Project() { return Host().GetProject(); }

    // The zip posted to "process" as the web interface posts a download. The route
    // takes one operation at a time, and the one before may still be finishing
    // (its completion runs on the main thread after it answered): a busy answer
    // is asked again while the loop runs.
    HttpResponse PostPackage(const WebAccess& access, const std::vector<RawZipMember>& members)
    {
        const std::string zip = BuildZip(members);
        const std::string headers =
            "Content-Type: application/zip\r\nContent-Disposition: attachment; filename=\"package.zip\"\r\n";
        HttpResponse answer;
        for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
            answer = PostToWebTool(access, "process", zip, headers, 30000);
            if (answer.status != 400 || answer.body != kBusy)
                break;
        }
        return answer;
    }

    // The elements of the model dump of that kind.
    std::vector<Json::Value> DumpedElements(const std::string& kind)
    {
        std::vector<Json::Value> found;
        const Json::Value dump = HostProject::DumpProject(Project());
        for (const Json::Value& element : dump["elements"])
            if (element["kind"].asString() == kind)
                found.push_back(element);
        return found;
    }

    // The model dump's module data of the fake base add-on under the name.
    std::string BaseModuleData(const std::string& name)
    {
        const Json::Value dump = HostProject::DumpProject(Project());
        for (const Json::Value& item : dump["moduleData"])
            if (item["owner"][0].asInt() == kDeveloperId && item["owner"][1].asInt() == kBaseLocalId &&
                item["name"].asString() == name)
                return item["text"].asString();
        return "";
    }

    // The connected library of that name; null when there is none.
    const HostProject::Library* Library(const char* name)
    {
        for (const HostProject::Library& each : Project().Libraries())
            if (each.name == GS::UniString::FromUtf8(name))
                return &each;
        return nullptr;
    }

    // Waits for a posted placement to make its lines.
    bool PumpUntilLines(std::size_t count)
    {
        return PumpUntil([this, count]() { return DumpedElements("line").size() >= count; });
    }

    static fs::path DataFolder(const char* name) { return fs::path(std::getenv("KORVEX_PROGRAMDATA")) / "Korvex" / name; }
};

// Whether the dumped point is (x, y), to a micrometre.
bool IsPoint(const Json::Value& point, double x, double y)
{
    return point.size() == 2 && std::abs(point[0].asDouble() - x) < 1e-6 && std::abs(point[1].asDouble() - y) < 1e-6;
}

TEST_F(ToolsPackageRoute, PackagesPostedToTheLoadedAddonBecomeHostContent)
{
    const ScopedEnvironment locale("LC_ALL", std::string("en_GB.UTF-8"));
    const ScopedEnvironment record("KORVEX_BRIDGE_STANDIN_RECORD", BridgeRecordFile().string());
    StartFromFolder({{1, "en-GB", "en", "English", 9, "en"}},
        {
            {"STR_MENU_BUILDING_MATERIAL", 1, "Building materials"},
            {"STR_CADASTRE", 1, "Cadastral map"},
            {"STR_CREATED_SUCCESSFULLY", 1, "created"},
            {"STR_SELECT_PLACEMENT_POSITION", 1, "Pick the drawing's corner"},
            {"STR_DOWNLOAD_ALREADY_IN_PROGRESS", 1, kBusy},
            {"STR_LIBRARY_FILE_PROCESSED", 1, "Library parts copied\n"},
            {"STR_OPERATION_RESULT", 1, "Result"},
        });
    Host().NewProject();
    Project().Environment().offset = Host::Coord{100, 200};
    const WebAccess access = OpenWebTool();
    ASSERT_NE(access.port, 0) << BridgeRecord();

    {
        SCOPED_TRACE("images go to the textures folder; nothing to tell");
        const HttpResponse answer = PostPackage(access, {Member("brick.png", "png"), Member("wood.jpg", "jpeg")});
        EXPECT_EQ(answer.status, 200) << answer.head;
        EXPECT_EQ(answer.body, "");
        EXPECT_TRUE(fs::exists(DataFolder("Korvex textures") / "brick.png"));
        EXPECT_TRUE(fs::exists(DataFolder("Korvex textures") / "wood.jpg"));
        EXPECT_TRUE(DumpedElements("line").empty());
    }
    {
        SCOPED_TRACE("an image and a library part: the text shown on the main thread, the folders connected");
        DG::DialogScript::Expect({"Result", {}, {}, ""});
        const HttpResponse answer = PostPackage(access, {Member("stone.png", "png"), Member("wall.gsm", "part")});
        EXPECT_EQ(answer.status, 200) << answer.head;
        EXPECT_EQ(answer.body, "Library parts copied\n");
        EXPECT_TRUE(fs::exists(DataFolder("Korvex objects") / "wall.gsm"));
        ASSERT_TRUE(PumpUntil([this]() { return Library("Korvex_objects") != nullptr; }));
        ASSERT_NE(Library("Korvex_textures"), nullptr);
        EXPECT_EQ(fs::path(Library("Korvex_textures")->location), DataFolder("Korvex textures"));
        EXPECT_EQ(fs::path(Library("Korvex_objects")->location), DataFolder("Korvex objects"));
        const std::vector<DG::ShownDialog> shown = DG::DialogScript::Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Result");
        std::vector<std::string> shownTexts;
        for (const DG::ShownItem& item : shown[0].items)
            shownTexts.push_back(item.text);
        EXPECT_THAT(shownTexts, Contains(answer.body));
        EXPECT_EQ(DG::DialogScript::PendingAnswers(), 0u);
    }
    {
        SCOPED_TRACE("a DXF waits for its placement, then lands with its upper-left corner on the picked point");
        HostRuntime::Utilities().pointAnswers = {{false, {1, 5, 0}, {}}};
        const HttpResponse answer = PostPackage(access, {Member("plan.dxf", kLineDxf)});
        EXPECT_EQ(answer.status, 202) << answer.head;
        EXPECT_EQ(answer.body, "");
        ASSERT_TRUE(PumpUntilLines(1));
        ASSERT_EQ(HostRuntime::Utilities().askedPoints.size(), 1u);
        EXPECT_EQ(HostRuntime::Utilities().askedPoints[0].prompt, "Pick the drawing's corner");
        const std::vector<Json::Value> lines = DumpedElements("line");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(IsPoint(lines[0]["data"]["begin"], 1, 4)) << lines[0];
        EXPECT_TRUE(IsPoint(lines[0]["data"]["end"], 3, 5)) << lines[0];
    }
    {
        SCOPED_TRACE("a traced map: its worksheet first, then its drawing and its detail on it");
        HostRuntime::Utilities().pointAnswers = {{false, {50, 50, 0}, {}}};
        const HttpResponse answer = PostPackage(access,
            {Member("map.metadata", TracedMap("W-7")), Member("map.svg", kTwoLineSvg), Member("detail.dxf", kLineDxf)});
        EXPECT_EQ(answer.status, 202) << "the detail waits for its placement\n" << answer.head;
        EXPECT_EQ(answer.body, "Cadastral map created\n");
        EXPECT_TRUE(PumpUntilLines(4)) << "the map's two lines and the detail's one";

        const Json::Value dump = HostProject::DumpProject(Project());
        ASSERT_EQ(dump["worksheets"].size(), 1u);
        EXPECT_EQ(dump["worksheets"][0]["name"], "Map");
        EXPECT_EQ(dump["worksheets"][0]["referenceId"], "W-7");
        EXPECT_EQ(std::u16string(Project().CurrentDatabase().name), u"Map");
        EXPECT_EQ(Project().Environment().switches.back(), "CHWD Map") << "the drawings were made in the worksheet";

        ASSERT_EQ(dump["traceSetups"].size(), 1u);
        const Json::Value& trace = dump["traceSetups"][0];
        EXPECT_EQ(trace["referenceDatabase"], GS::Guid(Project().FloorPlan().databaseId).ToString());
        EXPECT_EQ(trace["targetDatabase"], dump["worksheets"][0]["guid"]);
        EXPECT_EQ(trace["offsetX"], 100.0 - 10.0);
        EXPECT_EQ(trace["offsetY"], 200.0 - 20.0);
        EXPECT_EQ(trace["scale"], 2.0);
        EXPECT_EQ(trace["floor"], 1);
        EXPECT_EQ(trace["show"], true);
        EXPECT_EQ(trace["ghostColour"][3], 0.5);
        EXPECT_THAT(Project().Environment().changes, Contains("CGRE"));

        EXPECT_THAT(BaseModuleData("worksheet"), HasSubstr("<name>Map</name>"));
        EXPECT_THAT(BaseModuleData("projection"), HasSubstr("<epsg>5514</epsg>"));
        EXPECT_THAT(DebugLines("FakeBase KXC4"), Contains("FakeBase KXC4 entries operation modul data"));
    }
    {
        SCOPED_TRACE("the same worksheet again: re-used with its reference id and its trace");
        HostRuntime::Utilities().pointAnswers = {{false, {80, 80, 0}, {}}};
        const HttpResponse answer = PostPackage(access,
            {Member("again.metadata", TracedMap("W-8")), Member("detail.dxf", kLineDxf)});
        EXPECT_EQ(answer.status, 202) << answer.head;
        EXPECT_TRUE(PumpUntilLines(5));
        const Json::Value dump = HostProject::DumpProject(Project());
        ASSERT_EQ(dump["worksheets"].size(), 1u);
        EXPECT_EQ(dump["worksheets"][0]["referenceId"], "W-7");
        EXPECT_EQ(dump["traceSetups"].size(), 1u);
    }
}

} // namespace
