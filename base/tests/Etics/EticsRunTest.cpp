// 'KXC7' with the anchoring plug-in installed and run by the stand-in runner:
// the faces the plug-in gets (against a golden file), the selection, the reply
// buffer, the apply step on the target layer, and the host's stop during a run.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>

#include "Api/ErrorCodes.h"
#include "Api/Model3DTypes.h"
#include "GS/Blocks.h"
#include "Platform/ProcessStop.h"
#include "Project/Model3D.h"
#include "Project/ProjectBuilder.h"
#include "support/BaseFixture.h"

namespace {

using namespace korvex::test;
using testing::ElementsAre;
using testing::IsEmpty;
namespace fs = std::filesystem;

// The golden file lies in the source tree, not in a build folder, so a run with
// KORVEX_WRITE_GOLDEN set changes the checked-in expectation itself.
const fs::path kGolden = fs::path(KORVEX_BASE_TEST_SOURCES) / "Etics" / "golden" / "anchoring_input.json";

// A missing file gives an empty text rather than an error, because an unopened stream yields no
// characters. The caller then fails in ParseJson, where empty text is no JSON.
std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A parse error marks the test as failed but does not end it: the expectation is non-fatal, and
// the caller goes on with whatever value the parser left.
Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    std::istringstream in(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << text;
    return value;
}

// The default slant is acos(0), that is π/2, an upright wall. The structure is set along with the
// composite index so that the wall counts as a composite one.
Host::WallData Wall(Host::Coord begin, Host::Coord end, Int16 composite, double slant = std::acos(0.0))
{
    Host::WallData wall;
    wall.begin = begin;
    wall.end = end;
    wall.composite = composite;
    wall.structure = Host::CompositeStructure;
    wall.slant = slant;
    return wall;
}

// A slab with a hole: top and bottom with the hole, the four outer sides, and
// two polygons the host marks invisible and curved.
HostProject::Model3DBody SlabBody()
{
    using C = Host::Coord3;
    HostProject::Model3DBody body;
    const std::vector<C> top{{0, 0, 3.2}, {6, 0, 3.2}, {6, 4, 3.2}, {0, 4, 3.2}};
    const std::vector<C> topHole{{2, 1, 3.2}, {2, 2, 3.2}, {3, 2, 3.2}, {3, 1, 3.2}};
    HostProject::AddPolygon(body, {top, topHole});
    // The bottom runs the other way round than the top, (0,0), (0,4), (6,4), (6,0), so that its
    // normal points down. Its hole is reversed as well, so outline and hole keep opposite
    // directions on both faces.
    HostProject::AddPolygon(body, {{{0, 0, 3}, {0, 4, 3}, {6, 4, 3}, {6, 0, 3}}, {{2, 1, 3}, {3, 1, 3}, {3, 2, 3}, {2, 2, 3}}},
        {0, true});
    // Each side goes along the lower edge from a to b and back along the upper one, which turns
    // its normal outward: for i = 0 it is -y. The modulo closes the ring, with i = 3 joining
    // corner 3 to corner 0.
    for (std::size_t i = 0; i < 4; ++i) {
        const C& a = top[i];
        const C& b = top[(i + 1) % 4];
        HostProject::AddPolygon(body, {{{a.x, a.y, 3}, {b.x, b.y, 3}, b, a}});
    }
    // Neither of these two triangles may reach the plug-in. If one did, the slab would send more
    // than the six faces the tests expect.
    HostProject::AddPolygon(body, {{{2, 1, 3}, {3, 1, 3}, {3, 1, 3.2}}}, {Host::PolygonInvisible});
    HostProject::AddPolygon(body, {{{2, 2, 3}, {3, 2, 3}, {3, 2, 3.2}}}, {Host::PolygonCurved});
    return body;
}

// Each test gets a fresh host, the plug-in in place and no answer file. Until a test calls Answer,
// the plug-in therefore replies "{}". A test opens its project first, then runs the command and
// reads the request back.
class EticsRun : public BaseFixture {
protected:
    void SetUp() override
    {
        // KORVEX_PROGRAMDATA must be set, since a path cannot be built from a null pointer.
        const fs::path data = std::getenv("KORVEX_PROGRAMDATA");
        m_plugins = data / "Korvex" / "Plugin";
        fs::create_directories(m_plugins);
        // The modes of folder and library are set explicitly, so they depend neither on the umask
        // nor on the mode of the file copied.
        chmod(m_plugins.c_str(), 0700);
        fs::copy_file(KORVEX_TEST_TETHERIX, m_plugins / "Plugin_Tetherix.dll", fs::copy_options::overwrite_existing);
        chmod((m_plugins / "Plugin_Tetherix.dll").c_str(), 0644);
        m_request = data / "tetherix-request.json";
        m_answer = data / "tetherix-answer.json";
        // A request left by an earlier run would pass for this test's own, and a left answer would
        // be served by the plug-in.
        fs::remove(m_request);
        fs::remove(m_answer);
        setenv("KORVEX_TETHERIX_REQUEST", m_request.c_str(), 1);
        setenv("KORVEX_TETHERIX_ANSWER", m_answer.c_str(), 1);
        // The host starts last, when the library is installed and both variables are set.
        StartHost({"KorvexBase"});
    }

    // The plug-in goes with the test: the plug-in folder is the process's, and
    // other tests run the command without one.
    void TearDown() override
    {
        BaseFixture::TearDown();
        unsetenv("KORVEX_TETHERIX_REQUEST");
        unsetenv("KORVEX_TETHERIX_ANSWER");
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test here. A file already gone, such as an answer the test never wrote, is
        // no error at all.
        std::error_code ignored;
        fs::remove(m_plugins / "Plugin_Tetherix.dll", ignored);
        fs::remove(m_request, ignored);
        fs::remove(m_answer, ignored);
    }

    // Walls A (composite 3) with B (composite 5) joined at its end and C and D
    // (composite 7) at its begin, a slanted wall S (composite 5) and a slab.
    void OpenProject(bool withSlab = true, std::vector<std::string> select = {})
    {
        using HostProject::BoxBody;
        HostProject::ProjectBuilder builder;
        builder.AddLayer("Walls");
        // The layer carries two flags, so a test that compares the whole value notices if
        // unlocking and restoring loses the other bit.
        m_existingLayer = builder.AddLayer("Existing", Host::LayerLocked | 0x8);
        const API_Guid a = builder.AddWall(Wall({0, 0}, {10, 0}, 3));
        const API_Guid b = builder.AddWall(Wall({10.15, 0}, {10.15, -8}, 5));
        const API_Guid c = builder.AddWall(Wall({2.15, 5}, {2.15, 0}, 7));
        const API_Guid d = builder.AddWall(Wall({20.15, 5}, {20.15, 0}, 7));
        const double tilt = 0.2;
        const API_Guid s = builder.AddWall(Wall({0, 20}, {5, 20}, 5, std::acos(0.0) + tilt));
        API_Guid slab;
        if (withSlab)
            slab = builder.AddSlab({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, Host::SlabData());
        // The slab has no name here and cannot be selected. An unknown name makes at() throw
        // instead of quietly selecting nothing.
        std::map<std::string, API_Guid> named{{"A", a}, {"B", b}, {"C", c}, {"D", d}, {"S", s}};
        std::vector<API_Guid> selected;
        for (const std::string& name : select)
            selected.push_back(named.at(name));
        if (!selected.empty())
            builder.Select(selected);
        // Bodies and relations are set on the built project, where the elements are found by the
        // guids the builder returned.
        HostProject::Project project = builder.Build();
        // A's second body lies behind its facade: its face is no outermost one.
        project.FindElement(a)->model3D = {BoxBody({0, -0.3, 0}, {10, 0, 3}), BoxBody({10, -0.3, 0}, {11, -0.1, 3})};
        project.FindElement(a)->relations = {{Host::ConnectedAtBegin, c}, {Host::ConnectedAtBegin, d}, {Host::ConnectedAtEnd, b}};
        // B's box ends at y = 0, flush with A's facade, from x = 10 to 10.3. That end face
        // continues the facade and is sent as A's second face.
        project.FindElement(b)->model3D = {BoxBody({10, -8, 0}, {10.3, 0, 3})};
        // C meets the facade at y = 0 with x from 2 to 2.3 and z from 0.5 to 2.5, well inside A's
        // 10 by 3 face, so it cuts a closed hole.
        project.FindElement(c)->model3D = {BoxBody({2, 0, 0.5}, {2.3, 5, 2.5})};
        // D is related to A just as C is, but stands at x = 20, beyond A's end at x = 10. It shows
        // that a relation without contact cuts no hole.
        project.FindElement(d)->model3D = {BoxBody({20, 0, 0}, {20.3, 5, 3})};
        // The top of S is shifted to match its slant: with a tilt of 0.2 and a height of 3, dy is
        // -3 · tan(0.2), about -0.61. The body and the wall data must agree, or the face would not
        // lie square to the wall's normal.
        const double dy = -3.0 * std::tan(tilt);
        project.FindElement(s)->model3D = {HostProject::HexahedronBody({{{0, 20, 0}, {5, 20, 0}, {5, 20.3, 0}, {0, 20.3, 0},
            {0, 20 + dy, 3}, {5, 20 + dy, 3}, {5, 20.3 + dy, 3}, {0, 20.3 + dy, 3}}})};
        if (withSlab)
            project.FindElement(slab)->model3D = {SlabBody()};
        Host().OpenProject(std::move(project));
    }

    // The file is replaced, and the temporary stream closes it at the end of the statement, so the
    // text is complete before the next command runs.
    void Answer(const std::string& text) { std::ofstream(m_answer, std::ios::binary) << text; }

    // The plug-in overwrites the file on each call, so this is the latest request. If a command
    // never reached the plug-in, an earlier request of the same test would be read.
    Json::Value Request() { return ParseJson(ReadText(m_request)); }

    static Texts Entries(const char* operation, Texts more = {})
    {
        // The ids decide the anchor_def of a wall's faces: with 3 and -5 listed, composite 3 gives
        // 3, composite 5 gives 0, and composite 7, which is not listed, gives -1.
        Texts texts{{"operation", operation},
            {"io_data", R"({"composites":[{"id":3},{"id":-5}],"project":{"name":"Villa"},"data":{"kind":"etics"}})"}};
        texts.insert(texts.end(), more.begin(), more.end());
        return texts;
    }

    // Calls 'KXC7' with a result buffer of that size filled with 'x': the code and the buffer.
    std::pair<GSErrCode, std::string> CallWithBuffer(const Texts& texts, std::size_t size)
    {
        HostRuntime::ParameterLists& lists = Host().Parameters();
        GSHandle list = nullptr;
        EXPECT_EQ(lists.Create(&list), NoError);
        for (const auto& [name, text] : texts) {
            Host::CommandParameter entry{0, name.c_str(), Host::TextEntry, 0, 0.0, text.c_str()};
            lists.Add(list, &entry);
        }
        // The integer entry goes in beside the text entries, as the other tests pass it to Base.
        Host::CommandParameter composites{0, "composites", Host::IntegerEntry, 2, 0.0, nullptr};
        lists.Add(list, &composites);
        GSPtr buffer = GS::NewPtr(size);
        // The filler shows which bytes the command wrote: an 'x' in the result is a byte left
        // alone.
        std::fill(buffer, buffer + size, 'x');
        const GSErrCode code = Host().CallCommand(kBaseId, FourCharCode("KXC7"), 2, list, buffer);
        // The bytes are copied before the buffer is freed. The explicit size keeps a NUL, and what
        // follows it, in the string.
        std::string bytes(buffer, size);
        GS::DisposePtr(buffer);
        lists.Dispose(list);
        return {code, bytes};
    }

    // The index must belong to an existing layer, as the result of the lookup is dereferenced
    // unchecked.
    UInt16 LayerFlags(Int16 layer)
    {
        return Host().GetProject().FindAttribute(Host::LayerAttribute, layer)->record.header.flags;
    }

    fs::path m_plugins;
    fs::path m_request;
    fs::path m_answer;
    Int16 m_existingLayer = 0;
};

// Gives one number per face in the order sent, so comparing the list also checks the count and
// order of the faces. A face without the member would read as 0, since JsonCpp converts null to 0.
std::vector<Int32> AnchorDefinitions(const Json::Value& request)
{
    std::vector<Int32> definitions;
    for (const Json::Value& face : request["data"]["geometry"])
        definitions.push_back(face["anchor_def"].asInt());
    return definitions;
}

TEST_F(EticsRun, ThePluginGetsTheOuterWallFacesAndAllSlabFaces)
{
    OpenProject();
    const ProbeAnswer answer = Base("KXC7", Entries("compute_anchorage", {{"report", "Villa report"}}), {{"composites", 2}});
    EXPECT_EQ(answer.code, NoError);
    const Json::Value request = Request();
    // With the variable set, the golden file is rewritten before it is compared, so this run
    // passes the comparison whatever was sent. The new file has to be read through by hand.
    if (std::getenv("KORVEX_WRITE_GOLDEN") != nullptr)
        std::ofstream(kGolden) << request.toStyledString();
    // The parsed values are compared, so layout and the order of object members do not matter,
    // while array order and exact numbers do.
    EXPECT_EQ(request, ParseJson(ReadText(kGolden))) << request.toStyledString();

    // A: its outermost face with C's end as a hole, then B's end face; B; C; D; S;
    // the slab's six visible faces.
    EXPECT_THAT(AnchorDefinitions(request), ElementsAre(3, 3, 0, -1, -1, 0, -1, -1, -1, -1, -1, -1));
    const Json::Value& facade = request["data"]["geometry"][0];
    ASSERT_EQ(facade["holes"].size(), 1u);
    // The caller's report text becomes the name, and the kind of report is sent as "pdf".
    EXPECT_EQ(request["setup"]["report"], "pdf");
    EXPECT_EQ(request["setup"]["report_name"], "Villa report");
    EXPECT_EQ(request["project"]["name"], "Villa");
    EXPECT_EQ(request["data"]["kind"], "etics");
}

TEST_F(EticsRun, WithoutReportThereIsNoSetup)
{
    OpenProject();
    EXPECT_EQ(Base("KXC7", Entries("compute_anchorage"), {{"composites", 2}}).code, NoError);
    EXPECT_FALSE(Request().isMember("setup"));
}

TEST_F(EticsRun, WithoutWallsTheSlabFacesAreStillSent)
{
    // OpenProject always adds walls, so this test builds a project of its own with just the slab.
    HostProject::ProjectBuilder builder;
    builder.AddLayer("Slabs");
    const API_Guid slab = builder.AddSlab({{0, 0}, {6, 0}, {6, 4}, {0, 4}}, Host::SlabData());
    HostProject::Project project = builder.Build();
    project.FindElement(slab)->model3D = {SlabBody()};
    Host().OpenProject(std::move(project));
    EXPECT_EQ(Base("KXC7", Entries("compute_anchorage"), {{"composites", 2}}).code, NoError);
    EXPECT_THAT(AnchorDefinitions(Request()), ElementsAre(-1, -1, -1, -1, -1, -1));
}

TEST_F(EticsRun, ThePluginGetsTheCallersMembersAsTheyWereSent)
{
    OpenProject();
    // In both cases the integer parameter "composites" is still passed. It must not put a member
    // of that name into the request, and without listed composites all twelve faces carry -1.
    const struct {
        const char* why;
        Texts texts;
    } cases[] = {
        {"data without composites", {{"operation", "compute_anchorage"}, {"io_data", R"({"project":{"name":"Villa"}})"}}},
        {"no data at all", {{"operation", "compute_anchorage"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base("KXC7", c.texts, {{"composites", 2}}).code, NoError) << c.why;
        // The request is read inside the loop because the next case overwrites the file.
        const Json::Value request = Request();
        EXPECT_FALSE(request.isMember("composites")) << c.why << ": " << request.toStyledString();
        EXPECT_THAT(AnchorDefinitions(request), ElementsAre(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)) << c.why;
    }
}

TEST_F(EticsRun, OneSelectedWallSendsOnlyItsFaces)
{
    // A is joined to B but not selected, so it must add nothing. B runs from y = 0 down to y = -8,
    // and turning that direction a quarter to the left gives the normal (1, 0, 0).
    OpenProject(true, {"B"});
    EXPECT_EQ(Base("KXC7", Entries("compute_anchorage"), {{"composites", 2}, {"on_selection", 1}}).code, NoError);
    const Json::Value request = Request();
    EXPECT_THAT(AnchorDefinitions(request), ElementsAre(0));
    EXPECT_EQ(request["data"]["geometry"][0]["normal"]["x"], 1.0);
}

TEST_F(EticsRun, ComputeRepliesWithOneNulWhenTheBufferHoldsIt)
{
    OpenProject(false);
    // With no room for even the NUL the command still succeeds and writes nothing.
    EXPECT_EQ(CallWithBuffer(Entries("compute_anchorage"), 0), std::make_pair(GSErrCode(NoError), std::string()));
    EXPECT_EQ(CallWithBuffer(Entries("compute_anchorage"), 1), std::make_pair(GSErrCode(NoError), std::string(1, '\0')));
    // Just the first byte changes; the rest of a larger buffer is not cleared. The length 3 is
    // needed because a string built from the bare literal would end at its leading NUL.
    EXPECT_EQ(CallWithBuffer(Entries("compute_anchorage"), 3), std::make_pair(GSErrCode(NoError), std::string("\0xx", 3)));
    // Apply without a report writes nothing.
    Answer(R"({"geometry":[{"normal":{"x":0,"y":1,"z":0},"outline":[{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":1,"y":0,"z":1}],"anchor_def":3}]})");
    EXPECT_EQ(CallWithBuffer(Entries("apply_anchorage"), 2), std::make_pair(GSErrCode(NoError), std::string("xx")));
}

TEST_F(EticsRun, ApplyRunsOneUndoStepOnTheTargetLayer)
{
    OpenProject(false);
    Answer(R"({"geometry":[{"normal":{"x":0,"y":1,"z":0},"outline":[{"x":0,"y":0,"z":0},{"x":1,"y":0,"z":0},{"x":1,"y":0,"z":1}],"anchor_def":3}]})");
    // The three calls differ in what names the undo step: neither option gives the default name,
    // cmd_create_anchors replaces the name even with wind_load set, and wind_load alone gives its
    // own default.
    EXPECT_EQ(Base("KXC7", Entries("apply_anchorage"), {{"composites", 2}}).code, NoError);
    EXPECT_EQ(Base("KXC7", Entries("apply_anchorage", {{"cmd_create_anchors", "Kotvy"}, {"target_layer", "Existing"}}),
                  {{"composites", 2}, {"wind_load", 1}})
                  .code,
        NoError);
    EXPECT_EQ(Base("KXC7", Entries("apply_anchorage"), {{"composites", 2}, {"wind_load", 1}}).code, NoError);
    EXPECT_THAT(Host().Undo().StepNames(), ElementsAre("Create anchorage", "Kotvy", "Create wind load"));
    const HostProject::Project& project = Host().GetProject();
    const Int16 anchors = project.FindAttributeByName(Host::LayerAttribute, GS::UniString::FromUtf8("ETICS - Anchors"));
    const Int16 wind = project.FindAttributeByName(Host::LayerAttribute, GS::UniString::FromUtf8("Wind load"));
    // These stop the test when a layer was not created, before LayerFlags dereferences the lookup.
    ASSERT_GT(anchors, 0);
    ASSERT_GT(wind, 0);
    EXPECT_EQ(LayerFlags(anchors), 0);
    // The second call drew on this locked layer, and afterwards both of its flags are back.
    EXPECT_EQ(LayerFlags(m_existingLayer), Host::LayerLocked | 0x8);
}

TEST_F(EticsRun, NoItemsOrAnErrorMakeNoStep)
{
    OpenProject(false);
    Answer(R"({"geometry":[]})");
    EXPECT_EQ(Base("KXC7", Entries("apply_anchorage"), {{"composites", 2}}).code, APIERR_NOSEL);
    // Without the file the plug-in answers "{}", so a missing geometry member is treated like the
    // empty list before it.
    fs::remove(m_answer);
    EXPECT_EQ(Base("KXC7", Entries("apply_anchorage"), {{"composites", 2}}).code, APIERR_NOSEL);
    Answer(R"({"error":"no wall"})");
    EXPECT_EQ(Base("KXC7", Entries("apply_anchorage"), {{"composites", 2}}).code, APIERR_NOSEL);
    // An error from the plug-in fails the compute operation with the same code as apply.
    EXPECT_EQ(Base("KXC7", Entries("compute_anchorage"), {{"composites", 2}}).code, APIERR_NOSEL);
    EXPECT_THAT(Host().Undo().StepNames(), IsEmpty());
}

TEST_F(EticsRun, AFailedApplyStepAnswersItsCodeAndRestoresTheLayer)
{
    OpenProject(false);
    // Just the undoable call is made to fail. The answer holds one item, because with none the
    // command would end with APIERR_NOSEL before reaching the step.
    Host().GetProject().Environment().failingCalls.insert("ACAPI_CallUndoableCommand");
    Answer(R"({"geometry":[{"normal":{"x":0,"y":1,"z":0},"outline":[]}]})");
    EXPECT_EQ(Base("KXC7", Entries("apply_anchorage", {{"target_layer", "Existing"}}), {{"composites", 2}}).code,
        APIERR_COMMANDFAILED);
    // The failure is logged once, with the text of the exception, while the caller gets a plain
    // error code.
    const std::vector<std::string> logged = DebugLines("HandleEticsCommand: exception");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("The invoked undoable command threw an exception."), std::string::npos) << logged[0];
    EXPECT_EQ(LayerFlags(m_existingLayer), Host::LayerLocked | 0x8);
    EXPECT_THAT(Host().Undo().StepNames(), IsEmpty());
}

TEST_F(EticsRun, AnItemOfTheWrongFormRestoresTheLayer)
{
    OpenProject(false);
    // The normal is a string where an object is expected. The test fixes no particular code, just
    // that the call fails, leaves no step and gives the layer its flags back.
    Answer(R"({"geometry":[{"normal":"up"}]})");
    EXPECT_NE(Base("KXC7", Entries("apply_anchorage", {{"target_layer", "Existing"}}), {{"composites", 2}}).code, NoError);
    EXPECT_EQ(LayerFlags(m_existingLayer), Host::LayerLocked | 0x8);
    EXPECT_TRUE(Host().Undo().StepNames().empty());
}

// The runs of the stand-in runner beside the base add-on's library copy, one
// line each ("<pid> <secret> <library>"), oldest first.
std::vector<long long> RunnerRuns()
{
    // A file that does not exist yet gives an empty list, so the count starts at 0 before the
    // first run.
    std::ifstream in(fs::path(KORVEX_COMMON_BASE_LIBRARY).parent_path() / "Quillex.runs");
    std::vector<long long> pids;
    // atoll stops at the first character that is no digit, so it takes the pid and leaves the rest
    // of the line.
    for (std::string line; std::getline(in, line);)
        pids.push_back(std::atoll(line.c_str()));
    return pids;
}

// SIGTERM while the plug-in computes (its runner neither answers nor ends): the
// process's stop ends the run on the main thread within moments, no other run
// starts (a failed run is otherwise started again, up to three times, each
// allowed 300 s), the runner is ended, and the command answers that it was
// cancelled, without logging a failure.
TEST_F(EticsRun, TheHostsStopEndsTheCommandsRuns)
{
    // The bound is far below the 300 s allowed to one run, so a command that merely waited for its
    // timeout would fail the check.
    constexpr auto kEndBound = std::chrono::seconds(20);
    OpenProject(false);
    // Both the run file and the log can hold entries of earlier tests, so the test compares counts
    // from before and after.
    const std::size_t runsBefore = RunnerRuns().size();
    const std::size_t failuresBefore = LogLinesWith("The anchoring plug-in failed").size();
    std::atomic<bool> answered{false};
    // As korvex-host's signal watch does, once the runner runs. A command not
    // answered by the bound has its runners ended until it answers.
    std::thread stopper([&]() {
        // The stop must fall into a running plug-in call, so the thread waits for a new line in
        // the run file. After 20 s it begins the stop anyway.
        const auto start = std::chrono::steady_clock::now();
        while (RunnerRuns().size() == runsBefore && std::chrono::steady_clock::now() - start < kEndBound)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Platform::ProcessStop::Begin();
        while (!answered && std::chrono::steady_clock::now() - start < 2 * kEndBound)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Reached when the command has not answered 40 s after the start. Killing the runners lets
        // the main thread return, so a failure shows up as a failed check and not as a hanging
        // test.
        while (!answered) {
            for (long long pid : RunnerRuns())
                kill(static_cast<pid_t>(pid), SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const Texts entries{{"operation", "compute_anchorage"}, {"io_data", R"({"composites":[{"id":3}],"runner":"hang"})"}};
    const auto start = std::chrono::steady_clock::now();
    const GSErrCode code = Base("KXC7", entries, {{"composites", 2}}).code;
    const auto took = std::chrono::steady_clock::now() - start;
    // This must come before the join, since the thread loops until it is set.
    answered = true;
    stopper.join();
    // The stop holds for the whole process and would reach into later tests. It is reset after the
    // join, so the thread can no longer begin it again.
    Platform::ProcessStop::Reset();
    EXPECT_EQ(code, APIERR_CANCEL);
    EXPECT_LT(took, kEndBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    const std::vector<long long> runs = RunnerRuns();
    // One more line means the cancelled run was not started again. The assertion also guarantees
    // that back() has an element.
    ASSERT_EQ(runs.size(), runsBefore + 1);
    // Signal 0 sends nothing and just tests whether the process can be signalled, so a result
    // other than 0 means the runner is gone.
    EXPECT_NE(kill(static_cast<pid_t>(runs.back()), 0), 0) << "the runner still runs";
    EXPECT_EQ(LogLinesWith("The anchoring plug-in failed").size(), failuresBefore);
}

// The plug-in answers an error of its own, and the host begins to stop once the
// answer has been read, while the runner is being ended: the stop ended no run,
// so the failure stands (APIERR_NOSEL and its error line), not a cancel.
TEST_F(EticsRun, APluginsOwnFailureDuringTheHostsStopIsNoCancel)
{
    constexpr auto kBound = std::chrono::seconds(20);
    OpenProject(false);
    Answer(R"({"error":"no wall"})");
    const fs::path answered = fs::path(KORVEX_COMMON_BASE_LIBRARY).parent_path() / "Quillex.answered";
    // A marker left by an earlier run would start the stop before this runner has answered.
    fs::remove(answered);
    const std::size_t failuresBefore = LogLinesWith("The anchoring plug-in failed: no wall").size();
    std::atomic<bool> stopped{false};
    // As korvex-host's signal watch does, once the runner's answer has been read.
    std::thread stopper([&]() {
        const auto start = std::chrono::steady_clock::now();
        // The poll is shorter than in the test above, because the stop has to fall between the
        // reading of the answer and the end of the runner.
        while (!fs::exists(answered) && std::chrono::steady_clock::now() - start < kBound)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Platform::ProcessStop::Begin();
        // Set after Begin returns, so a true value proves that the stop was already in force.
        stopped = true;
    });
    const Texts entries{{"operation", "compute_anchorage"}, {"io_data", R"({"composites":[{"id":3}],"runner":"linger"})"}};
    const GSErrCode code = Base("KXC7", entries, {{"composites", 2}}).code;
    // The flag is read before the join. Afterwards it would be true in any case and would not tell
    // whether the stop came in time.
    const bool stoppedBeforeTheAnswer = stopped;
    stopper.join();
    Platform::ProcessStop::Reset();
    fs::remove(answered);
    EXPECT_TRUE(stoppedBeforeTheAnswer) << "the stop came after the command answered";
    EXPECT_EQ(code, APIERR_NOSEL);
    EXPECT_EQ(LogLinesWith("The anchoring plug-in failed: no wall").size(), failuresBefore + 1);
}

} // namespace
