// The anchoring command 'KXC7' of KorvexBase.apx in the host stand-in: its
// operations and entries, the selection, the removal of placed anchors in one
// undo step, and a plug-in run that fails.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Api/ErrorCodes.h"
#include "Project/Model3D.h"
#include "Project/ProjectBuilder.h"
#include "support/BaseFixture.h"

namespace {

using namespace korvex::test;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs the command through Base against a small project and checks the returned code together with
// what it leaves behind: undo steps, deletions, layer flags and log lines. The host is started in
// SetUp, and each test calls OpenProject first, which also fills the guids and layer indices that
// the later checks use. Refused and failed runs are covered as closely as the removal, because
// they must leave no undo step and unchanged layers.
constexpr const char* kAnchorId = "{103E8D2C-8230-42E1-9597-46F84CCE28C0}-{B21C2BBA-BBC9-4F68-B749-1FC567147332}";
constexpr UInt16 kLockedAndHidden = Host::LayerLocked | Host::LayerHidden;

class EticsCommand : public BaseFixture {
protected:
    void SetUp() override { StartHost({"KorvexBase"}); }

    // A project with a wall (with a box body) and, when asked, the anchor library
    // part and anchors on two locked and hidden layers plus another object.
    void OpenProject(bool withAnchorPart, bool selectWall = false)
    {
        HostProject::ProjectBuilder builder;
        builder.AddLayer("Walls");
        m_anchorsA = builder.AddLayer("Anchors A", kLockedAndHidden);
        // A different combination of flags from the first layer. A restore that wrote one fixed
        // value to both layers would be noticed on one of them.
        m_anchorsB = builder.AddLayer("Anchors B", Host::LayerLocked | 0x8);
        Host::WallData wall;
        wall.end = {4, 0};
        m_wall = builder.AddWall(wall);
        if (withAnchorPart) {
            HostProject::LibraryPart part;
            // The command has to recognise the part by this identifier, so without withAnchorPart
            // the removal has nothing to look for.
            part.uniqueId = kAnchorId;
            part.fileName = "ETICS_anchor.gsm";
            part.location = "/library/ETICS_anchor.gsm";
            m_anchorPart = builder.AddLibraryPart(part);
            HostProject::LibraryPart other;
            other.uniqueId = "{00000000-0000-0000-0000-000000000001}-{00000000-0000-0000-0000-000000000002}";
            other.fileName = "chair.gsm";
            const Int32 chair = builder.AddLibraryPart(other);
            // The order counts: the removal test expects the deletion list in this same order.
            m_anchors = {AddObject(builder, m_anchorPart, m_anchorsA), AddObject(builder, m_anchorPart, m_anchorsB)};
            // Shares a layer with the first anchor, so a removal that went by layer instead of by
            // library part would delete it too.
            m_chair = AddObject(builder, chair, m_anchorsA);
        }
        if (selectWall)
            builder.Select({m_wall});
        HostProject::Project project = builder.Build();
        // Set on the built project because the body belongs to the element and not to the wall
        // data. The box covers the wall's length of 4, a thickness of 0.3 to the right of its
        // line, and a height of 3.
        project.FindElement(m_wall)->model3D = {HostProject::BoxBody({0, -0.3, 0}, {4, 0, 3})};
        // The project is moved into the host; from here on it has to be reached through Project().
        Host().OpenProject(std::move(project));
    }

    static API_Guid AddObject(HostProject::ProjectBuilder& builder, Int32 part, Int16 layer)
    {
        API_Element record;
        record.object.libraryPart = part;
        return builder.AddElement(Host::ObjectElement, record, layer);
    }

    HostProject::Project& Project() { return Host().GetProject(); }

    UInt16 LayerFlags(Int16 layer)
    {
        // The attribute is dereferenced without a check, so the index must be one that OpenProject
        // has filled.
        return Project().FindAttribute(Host::LayerAttribute, layer)->record.header.flags;
    }

    Texts Compute(const char* operation = "compute_anchorage")
    {
        // Leaves out "composites" on purpose: tests that want to get past the entry checks add it
        // as a number, the others rely on its absence.
        return {{"operation", operation}, {"io_data", R"({"composites":[{"id":3}]})"}};
    }

    API_Guid m_wall;
    std::vector<API_Guid> m_anchors;
    API_Guid m_chair;
    Int32 m_anchorPart = 0;
    Int16 m_anchorsA = 0;
    Int16 m_anchorsB = 0;
};

TEST_F(EticsCommand, InteractiveAndUnknownOperations)
{
    OpenProject(false);
    // "interactive" reads nothing more: the wrongly typed entries do not matter.
    EXPECT_EQ(Base("KXC7", {{"operation", "interactive"}, {"composites", "x"}}).code, NoError);
    // An unknown name and an operation given as a number answer the same code. For a missing
    // operation the test requires just some error.
    EXPECT_EQ(Base("KXC7", {{"operation", "other"}}).code, APIERR_BADPARS);
    EXPECT_EQ(Base("KXC7", {}, {{"operation", 1}}).code, APIERR_BADPARS);
    EXPECT_NE(Base("KXC7", {}).code, NoError);
    EXPECT_TRUE(Pinned());
}

TEST_F(EticsCommand, MissingOrMistypedEntriesAnswerTheOrOfTheirCodes)
{
    OpenProject(false);
    // "composites" is required; "wind_area" and "wind_area_speed" only typed.
    const GSErrCode missing = Base("KXC7", Compute()).code;
    EXPECT_NE(missing, NoError);
    Texts mistyped = Compute();
    mistyped.push_back({"wind_area", "7"});
    // The required entry is present here, so the code comes from the text "7" where a number is
    // expected.
    EXPECT_EQ(Base("KXC7", mistyped, {{"composites", 1}}).code, APIERR_BADPARS);
    Texts both = Compute();
    both.push_back({"wind_area_speed", "fast"});
    // Two faults at once, a missing and a mistyped entry: the codes are joined bit by bit, which
    // requires that checking goes on after the first fault.
    EXPECT_EQ(Base("KXC7", both).code, missing | APIERR_BADPARS);
    EXPECT_THAT(Host().Undo().StepNames(), IsEmpty());
}

TEST_F(EticsCommand, AnInputThatCannotTakeFacesIsRefused)
{
    OpenProject(false);
    // The JSON is well formed in both calls, but an array offers no place for faces and neither
    // does an object whose "data" is a number. "composites" is supplied so that it cannot be the
    // cause.
    EXPECT_EQ(Base("KXC7", {{"operation", "compute_anchorage"}, {"io_data", "[1, 2]"}}, {{"composites", 1}}).code,
        APIERR_BADPARS);
    EXPECT_EQ(Base("KXC7", {{"operation", "compute_anchorage"}, {"io_data", R"({"data": 4})"}}, {{"composites", 1}}).code,
        APIERR_BADPARS);
}

TEST_F(EticsCommand, SelectionModeWithoutSelectionAnswersNoSelection)
{
    OpenProject(false);
    // OpenProject was called without selectWall, so the selection is empty while the entries
    // themselves are complete.
    EXPECT_EQ(Base("KXC7", Compute(), {{"composites", 1}, {"on_selection", 1}}, 1).code, APIERR_NOSEL);
}

TEST_F(EticsCommand, APluginThatDoesNotRunIsNoSuccess)
{
    // No plug-in is installed: the run answers an error, which neither compute
    // nor apply may answer as success; apply makes no undo step.
    OpenProject(false, true);
    // Remembers the lines already in the log, so that the count below covers the two runs of this
    // test alone.
    const std::vector<std::string> before = LogLinesWith("The anchoring plug-in failed");
    EXPECT_EQ(Base("KXC7", Compute(), {{"composites", 1}}, 1).code, APIERR_NOSEL);
    // The wall is selected, so this code is not the answer to an empty selection; the two log
    // lines below show that the plug-in was tried in both calls.
    EXPECT_EQ(Base("KXC7", Compute("apply_anchorage"), {{"composites", 1}, {"on_selection", 1}}).code, APIERR_NOSEL);
    EXPECT_THAT(Host().Undo().StepNames(), IsEmpty());
    // The failure is logged with the plug-in's text.
    const std::vector<std::string> logged = LogLinesWithSince("The anchoring plug-in failed", before);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("Exception thrown"), std::string::npos) << logged[0];
}

TEST_F(EticsCommand, RemovalDeletesAllAnchorsInOneCallAndRestoresTheLayers)
{
    OpenProject(true);
    EXPECT_EQ(Base("KXC7", {{"operation", "remove_anchors"}}).code, NoError);
    EXPECT_THAT(Host().Undo().StepNames(), ElementsAre("Remove anchors"));
    // Both anchors have to be in one deletion call although they lie on different layers.
    ASSERT_EQ(Project().Edits().deletions.size(), 1u);
    EXPECT_THAT(Project().Edits().deletions[0], ElementsAre(m_anchors[0], m_anchors[1]));
    EXPECT_NE(Project().FindElement(m_chair), nullptr);
    // The layers were locked before, and the flags must be back to exactly their former values,
    // including the 0x8 of the second layer.
    EXPECT_EQ(LayerFlags(m_anchorsA), kLockedAndHidden);
    EXPECT_EQ(LayerFlags(m_anchorsB), Host::LayerLocked | 0x8);

    // Nothing left to remove: 0 and no step.
    EXPECT_EQ(Base("KXC7", {{"operation", "remove_anchors"}}).code, NoError);
    EXPECT_EQ(Host().Undo().StepNames().size(), 1u);
}

TEST_F(EticsCommand, RemovalWithoutTheAnchorPartAnswersMinusOne)
{
    OpenProject(false);
    // A missing library part is told apart from a part without placed anchors, which answers
    // NoError.
    EXPECT_EQ(Base("KXC7", {{"operation", "remove_anchors"}}).code, -1);
    EXPECT_THAT(Host().Undo().StepNames(), IsEmpty());
}

TEST_F(EticsCommand, AFailedUndoStepAnswersItsCodeAndKeepsTheHost)
{
    OpenProject(true);
    // Has to follow OpenProject, because the list belongs to the opened project's environment. It
    // makes the host call that wraps the undo step fail.
    Project().Environment().failingCalls.insert("ACAPI_CallUndoableCommand");
    EXPECT_EQ(Base("KXC7", {{"operation", "remove_anchors"}}).code, APIERR_COMMANDFAILED);
    const std::vector<std::string> logged = DebugLines("HandleEticsCommand: exception");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("The invoked undoable command threw an exception."), std::string::npos) << logged[0];
    EXPECT_NE(Project().FindElement(m_anchors[0]), nullptr);
    // The layer flags must hold on the failing path too, not just after a successful removal.
    EXPECT_EQ(LayerFlags(m_anchorsA), kLockedAndHidden);
    EXPECT_EQ(LayerFlags(m_anchorsB), Host::LayerLocked | 0x8);
    // The host goes on serving.
    EXPECT_EQ(Base("KXC7", {{"operation", "interactive"}}).code, NoError);
}

} // namespace
