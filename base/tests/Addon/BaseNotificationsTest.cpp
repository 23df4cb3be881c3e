// KorvexBase.apx dispatches element and project notifications to its
// synchronisation actions, keeps its flags, and lets no exception reach the host.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "support/ActionRecorder.h"
#include "support/BaseFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

// The recorder stands in for the synchronisation actions, so these tests see only the dispatch:
// which action an event runs, in what order, for which element and with which flags. Answer sets
// the code an action gives back, ThrowOn makes it throw, and Send returns the codes the handler
// passed on to the host.
class BaseNotifications : public BaseFixture {
protected:
    void SetUp() override
    {
        // The base fixture must start the host first, as the recorder attaches to the running
        // add-on.
        BaseFixture::SetUp();
        m_recorder = std::make_unique<ActionRecorder>(*Host().Find("KorvexBase"));
    }

    // Sends the events and answers what the base add-on's handler answered to each
    // (the batch frames included).
    std::vector<GSErrCode> Send(Int32 code, const std::vector<API_Guid>& elements)
    {
        // Cleared before each batch, so that the recorded list and the indexes into it describe
        // this batch alone.
        m_recorder->Actions().clear();
        // The cast lets a test send plain numbers such as 11, 13 or 20.
        Host().SendElementEvents(static_cast<Host::ElementEvent>(code), elements);
        return Host().Notifications().ElementAnswers(Host().Find("KorvexBase")->Token());
    }

    RecordedAction Action(const char* name, const API_Guid& element, Int32 flags = 0) { return {name, element, flags}; }
    // Actions that concern no single element are compared with a zero GUID and no flags.
    RecordedAction Action(const char* name) { return {name, API_Guid{}, 0}; }

    std::unique_ptr<ActionRecorder> m_recorder;
};

} // namespace

TEST_F(BaseNotifications, NewElementsAreObservedSynchronisedAndTheirCodesOred)
{
    m_recorder->Answer("SyncIfcProperties", 0x10);
    m_recorder->Answer("SyncFollowers", 0x01);
    // The wall gets 0x10 | 0x01 = 0x11 and the window only 0x01, because the IFC step is not run
    // for it. The zeros at both ends are the answers to the batch frames.
    EXPECT_THAT(Send(Host::ElementNew, {m_wall, m_window}), ElementsAre(0, 0x11, 0x01, 0));
    EXPECT_THAT(m_recorder->Actions(), ElementsAre(Action("ResetIfcSyncDecision"),
        Action("SyncIfcProperties", m_wall, 1), Action("SyncFollowers", m_wall, 0),
        Action("SyncFollowers", m_window, 0), Action("ResetIfcSyncDecision")))
        << "a window skips the IFC step and still has its followers synchronised";

    // SyncFollowers keeps its answer 0x01 from above, so the copied window still yields 0x01.
    m_recorder->Answer("SyncIfcProperties", 0);
    EXPECT_THAT(Send(Host::ElementCopied, {m_window}), ElementsAre(0, 0x01, 0))
        << "an observer that exists already counts as attached";
}

TEST_F(BaseNotifications, ChangedEditedAndDeletedElements)
{
    Send(Host::ElementNew, {m_wall, m_window});
    m_recorder->Answer("SyncIfcProperties", 0x20);
    // SyncFollowers has no answer set in this test and counts as 0, so the wall shows only the
    // 0x20 of the IFC step.
    EXPECT_THAT(Send(Host::ElementChanged, {m_wall, m_window}), ElementsAre(0, 0x20, 0, 0));
    EXPECT_THAT(m_recorder->Names(), ElementsAre("ResetIfcSyncDecision", "SyncIfcProperties", "SyncFollowers",
        "SyncFollowers", "ResetIfcSyncDecision"));
    // Index 0 is the reset that opens the batch, so the first real action is at 1. The flag is 0
    // here but 1 for a new element.
    EXPECT_EQ(m_recorder->Actions()[1], Action("SyncIfcProperties", m_wall, 0)) << "asking mode";

    Send(Host::ElementEdited, {m_wall, m_window});
    // An edit runs no IFC step, so the followers come directly after the reset.
    EXPECT_EQ(m_recorder->Actions()[1], Action("SyncFollowers", m_wall, 1)) << "a wall brings its hosted elements";
    EXPECT_EQ(m_recorder->Actions()[2], Action("SyncFollowers", m_window, 0));

    m_recorder->Answer("DeleteFollowers", 0x40);
    EXPECT_THAT(Send(Host::ElementDeleted, {m_window}), ElementsAre(0, 0x40, 0));
}

TEST_F(BaseNotifications, ABatchThatSetsRebuildPendingRebuildsOnceAtItsEnd)
{
    Send(Host::ElementNew, {m_wall, m_window});
    // Code 11 runs no action for the elements themselves. It leaves a rebuild pending, which
    // follows the closing reset once, although the batch holds two elements.
    Send(11, {m_wall, m_window});
    EXPECT_THAT(m_recorder->Names(), ElementsAre("ResetIfcSyncDecision", "ResetIfcSyncDecision", "RebuildElementSyncRegistry"));

    m_recorder->Answer("SyncFollowers", 0x02);
    EXPECT_THAT(Send(13, {m_wall, m_window}), ElementsAre(0, 0x02, 0x02, 0));
    // The flags add up bit by bit: 2 for top textures only, plus 1 for hosted elements, gives 3
    // for the wall and 2 for the window.
    EXPECT_THAT(m_recorder->Actions(), ElementsAre(Action("ResetIfcSyncDecision"), Action("SyncFollowers", m_wall, 3),
        Action("SyncFollowers", m_window, 2), Action("ResetIfcSyncDecision"), Action("RebuildElementSyncRegistry")))
        << "top textures only, a wall bringing its hosted elements as an edit does";

    Send(20, {m_wall});
    EXPECT_THAT(m_recorder->Names(), ElementsAre("ResetIfcSyncDecision", "ResetIfcSyncDecision"))
        << "the flag was consumed; an unknown code does nothing";
}

TEST_F(BaseNotifications, TheOpenPendingFlagIsConsumedOnce)
{
    m_recorder->Actions().clear();
    Host().SendProjectEvent(Host::ProjectOpen);
    Host().SendProjectEvent(Host::ProjectNew);
    Host().SendProjectEvent(Host::LibrariesLoaded);
    Host().SendProjectEvent(Host::LibrariesChanged);
    // Open and new run the same three actions each, while the two library events together add a
    // single pair. Two openings in a row therefore leave one pending refresh, not two.
    EXPECT_THAT(m_recorder->Names(), ElementsAre("RegisterIfcDefinitionManager", "RebuildElementSyncRegistry",
        "RememberMapLayoutPlacement", "RegisterIfcDefinitionManager", "RebuildElementSyncRegistry",
        "RememberMapLayoutPlacement", "RefreshMeshFollowers", "RestoreMapLayoutPlacement"));

    m_recorder->Actions().clear();
    Host().SendProjectEvent(Host::PreferencesChanged);
    Host().SendProjectEvent(Host::ProjectSave);
    Host().CloseProject();
    // The list covers all three events, so an additional action from any of them would fail the
    // test.
    EXPECT_THAT(m_recorder->Names(), ElementsAre("ResyncCompositeIfc", "DeinitializeIfcDefinitions", "ClearElementSyncRegistry"));
}

TEST_F(BaseNotifications, AnActionThatThrowsIsAnsweredAndLoggedAndTheHostLivesOn)
{
    Send(Host::ElementNew, {m_wall});
    m_recorder->ThrowOn("SyncFollowers");
    // Only the element's own answer becomes APIERR_GENERAL; the batch frames around it still
    // answer 0.
    EXPECT_THAT(Send(Host::ElementEdited, {m_wall}), ElementsAre(0, APIERR_GENERAL, 0));
    EXPECT_THAT(DebugLines("ElementEventHandler"),
        ElementsAre("ElementEventHandler: exception: recorded action failed: SyncFollowers"));
    m_recorder->ThrowOn("RegisterIfcDefinitionManager");
    Host().SendProjectEvent(Host::ProjectOpen);
    // A project event gives no answer to compare, so the log line is the evidence that the
    // exception was caught.
    EXPECT_EQ(DebugLines("ProjectEventHandler").size(), 1u);
    m_recorder->ThrowOn("");
    EXPECT_THAT(Send(Host::ElementEdited, {m_wall}), ElementsAre(0, 0, 0)) << "and serves the next batch";
    // The commands must work after the exceptions too, not only the notifications.
    EXPECT_EQ(Base("KXC5", {}).code, NoError);
}
