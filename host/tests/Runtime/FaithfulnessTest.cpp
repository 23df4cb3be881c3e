// The host answers add-ons as the host they were written for answers them: the
// test add-on makes each kind of call from inside and reports the host's code.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include "Api/EntryPoints.h"
#include "Api/ErrorCodes.h"
#include "GS/Guid.h"
#include "DG/DialogScript.h"
#include "GS/MainThreadCheck.h"
#include "Platform/HostLoop.h"
#include "Project/ProjectBuilder.h"
#include "Runtime/HostCalls.h"
#include "support/HostFixture.h"

using namespace korvex::test;
using testing::ElementsAre;

namespace {

class Faithfulness : public HostFixture {
protected:
    // Starts the fake base and the test add-on with a project of a few attributes:
    // layers "Walls" and "Locked" (locked), a deleted pen between two pens, and a
    // wall on each layer.
    void StartWithProject(HostRuntime::HostOptions options = {})
    {
        // The add-ons are running before the project is opened below. The options are taken by
        // value and moved on, so they must not be read after this.
        StartHost({"KorvexBase", "KorvexTestAddon"}, std::move(options));
        HostProject::ProjectBuilder builder;
        const Int16 walls = builder.AddLayer("Walls");
        const Int16 locked = builder.AddLayer("Locked", Host::LayerLocked);
        builder.AddPen("First", {0, 0, 0}, 0.1);
        builder.AddPen("Gone", {0, 0, 0}, 0.2);
        builder.AddPen("Third", {0, 0, 0}, 0.3);
        // The middle pen is deleted after the third was added, which leaves the hole at index 2
        // that the attribute cases need.
        builder.DeleteAttribute(Host::PenAttribute, 2);
        Host::WallData wall;
        wall.thickness = 0.3;
        m_wall = builder.AddWall(wall, walls);
        m_lockedWall = builder.AddWall(wall, locked);
        Host().OpenProject(builder.Build());
    }

    std::string Text(const API_Guid& guid) { return GS::Guid(guid).ToString(); }

    // Lists the walls and has the test add-on read a pen; the lines of all the
    // open project's call journals (the read journal among them).
    std::size_t JournalLinesAfterAListAndAnAttributeRead()
    {
        GS::Array<API_Guid> walls;
        // This call goes straight to the host function, while the pen is read from inside the
        // add-on, so both ways into the host are covered.
        EXPECT_EQ(HostCalls::ACAPI_Element_GetElemList(0, Host::WallElement, &walls, 0, 0, API_Guid{}), NoError);
        Probe("attribute", {{"name", ""}}, {{"type", Host::PenAttribute}, {"index", 1}});
        HostProject::Project& project = Host().GetProject();
        HostProject::ProjectJournals journals;
        // Swapping takes the journals out to be counted, and the second swap puts them back, so
        // counting leaves the project as it was.
        project.SwapJournals(journals);
        std::size_t lines = 0;
        for (const std::size_t length : journals.Lengths())
            lines += length;
        project.SwapJournals(journals);
        return lines;
    }

    // Both GUIDs are set by StartWithProject alone; a test that starts the host in another way has
    // no walls to refer to.
    API_Guid m_wall;
    API_Guid m_lockedWall;
};

// One attribute lookup and the code it must give. Index 0 asks for a search by name, so the name
// matters only in those rows; the explanation is printed when a row fails.
struct AttributeCase {
    const char* why;
    Int32 type;
    Int32 index;
    const char* name;
    GSErrCode expected;
};

} // namespace

TEST_F(Faithfulness, AttributeCodesTellDeletedOutOfRangeAndUnknown)
{
    StartWithProject();
    const AttributeCase cases[] = {
        {"a pen that exists", Host::PenAttribute, 3, "", NoError},
        {"the deleted pen keeps its index", Host::PenAttribute, 2, "", APIERR_DELETED},
        {"past the last pen", Host::PenAttribute, 4, "", APIERR_BADINDEX},
        {"index 0 without a name", Host::PenAttribute, 0, "", APIERR_BADNAME},
        {"negative index", Host::PenAttribute, -1, "", APIERR_BADINDEX},
        {"a kind the host has none of", Host::FillAttribute, 1, "", APIERR_BADINDEX},
        {"no such kind", 99, 1, "", APIERR_BADID},
        {"by name", Host::LayerAttribute, 0, "Locked", NoError},
        {"a name nothing has", Host::LayerAttribute, 0, "Roof", APIERR_BADNAME},
    };
    for (const AttributeCase& row : cases) {
        const GSErrCode code = Probe("attribute", {{"name", row.name}}, {{"type", row.type}, {"index", row.index}}).code;
        // A successful probe answers the index it found, such as 3 for the last pen, and not
        // NoError. Success is therefore tested as a positive number.
        if (row.expected == NoError)
            EXPECT_GT(code, 0) << row.why << ": answers the index and name";
        else
            EXPECT_EQ(code, row.expected) << row.why;
    }
    // "Locked" was the second layer added, so the search by name answers index 2 together with the
    // name.
    EXPECT_EQ(Probe("attribute", {{"name", "Locked"}}, {{"type", Host::LayerAttribute}, {"index", 0}}).text, "2 Locked");
}

TEST_F(Faithfulness, CallsWithoutAProjectAnswerNoPlan)
{
    StartHost({"KorvexBase", "KorvexTestAddon"});
    EXPECT_EQ(Probe("attribute", {}, {{"type", Host::PenAttribute}, {"index", 1}}).code, APIERR_NOPLAN);
    EXPECT_EQ(Probe("selection").code, APIERR_NOPLAN);
    EXPECT_EQ(Probe("moduledata", {{"name", "palette"}}).code, APIERR_NOPLAN);
    // The missing project is reported before the GUID is looked at: with a project open, an
    // unknown GUID answers APIERR_BADID instead.
    EXPECT_EQ(Probe("element", {{"guid", GS::Guid::Generate().ToString()}}).code, APIERR_NOPLAN);
    EXPECT_EQ(Probe("undo", {{"mode", "throw"}}).code, APIERR_NOPLAN);
}

TEST_F(Faithfulness, NoSelectionAndNoModuleDataHaveTheirCodes)
{
    StartWithProject();
    EXPECT_EQ(Probe("selection").code, APIERR_NOSEL);
    EXPECT_EQ(Probe("moduledata", {{"name", "palette"}}).code, APIERR_NOMODULEDATA);
    // The walls are selected in the reverse of the order they were added, which shows that the
    // selection keeps the order it was given.
    Host().Select({m_lockedWall, m_wall});
    EXPECT_EQ(Probe("selection").text, Text(m_lockedWall) + "\n" + Text(m_wall) + "\n");
    EXPECT_EQ(Probe("element", {{"guid", Text(m_wall)}}).text, "1");
    EXPECT_EQ(Probe("element", {{"guid", GS::Guid::Generate().ToString()}}).code, APIERR_BADID);
}

TEST_F(Faithfulness, AnElementsFailingCallAnswersItsCodeForThatElementOnly)
{
    StartWithProject();
    // The failure is set on one element under the name of the host function, so the same call on
    // the other wall still succeeds.
    Host().GetProject().FindElement(m_wall)->failingCalls["ACAPI_Element_Get"] = APIERR_GENERAL;
    EXPECT_EQ(Probe("element", {{"guid", Text(m_wall)}}).code, APIERR_GENERAL);
    EXPECT_EQ(Probe("element", {{"guid", Text(m_lockedWall)}}).text, "1") << "read as before";
}

TEST_F(Faithfulness, RegistrationIsRefusedOutsideRegisterInterface)
{
    StartWithProject();
    // The add-on is fully started by now, and commands can be registered only while its
    // RegisterInterface runs.
    EXPECT_EQ(Probe("register").code, APIERR_REFUSEDCMD);
    EXPECT_EQ(Probe("install").code, APIERR_MODULCMDNOTSUPPORTED) << "handlers only for registered commands";
}

TEST_F(Faithfulness, CommandCallsTellWhyTheyCannotBeMade)
{
    StartWithProject();
    // The four refusals have distinct codes, so a caller can tell its own command, an absent
    // add-on, an unknown command and a version that is too new apart.
    EXPECT_EQ(Probe("selfcall").code, APIERR_MODULCMDMINE);
    EXPECT_EQ(Probe("missing-addon").code, APIERR_MODULNOTINSTALLED);
    EXPECT_EQ(Probe("unsupported").code, APIERR_MODULCMDNOTSUPPORTED);
    EXPECT_EQ(Probe("newer-version").code, APIERR_MODULCMDVERSNOTSUPPORTED);
}

TEST_F(Faithfulness, CallsBeforeTheHandOverAndThroughEmptySlotsAreNotSupported)
{
    HostRuntime::HostOptions noBeep;
    // The option must be set before the host starts, because the add-on receives the function
    // table while it is being loaded.
    noBeep.emptySlots = {43};
    StartWithProject(noBeep);
    EXPECT_EQ(Probe("static-initialiser").code, APIERR_NOTSUPPORTED) << "a host call while the add-on loads";
    EXPECT_EQ(Probe("token").code, NoError) << "the token came with the table";
    EXPECT_EQ(Probe("beep").code, APIERR_NOTSUPPORTED);
    // The refusal comes from the add-on's side of the empty slot, so the host never counted a
    // beep.
    EXPECT_EQ(Host().Record().Beeps(), 0);
}

TEST_F(Faithfulness, EntryPointsRefuseBeforeTheHandOver)
{
    // The library is opened without a host, so nobody hands it the function table. RTLD_NOW
    // resolves all symbols here, which makes a missing one fail at this line with a message from
    // dlerror.
    void* library = dlopen(AddonFile("KorvexTestAddon").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto getExported = reinterpret_cast<GSErrCode (*)(Host::ExportedEntryRecord*)>(dlsym(library, "GetExportedFuncAddrs"));
    ASSERT_NE(getExported, nullptr);
    Host::ExportedEntryRecord record;
    ASSERT_EQ(getExported(&record), NoError);
    EXPECT_EQ(record.signature, Host::ExportedRecordSignature);
    EXPECT_EQ(record.version, Host::ExportedRecordVersion);
    Host::EnvironmentRecord environment;
    // Entry 0 has a signature of its own, taking the environment record, and still answers 0
    // without the table. The other three take no arguments and must refuse.
    EXPECT_EQ(reinterpret_cast<Host::CheckEnvironmentProc>(record.entries[0])(&environment), 0);
    for (int entry = 1; entry < 4; ++entry)
        EXPECT_EQ(reinterpret_cast<Host::EntryProc>(record.entries[entry])(), APIERR_GENERAL) << "entry " << entry;
    // The entries point into the library's code, so none of them may be called after this.
    dlclose(library);
}

TEST_F(Faithfulness, AHostCallFromAnotherThreadFailsAndIsRecorded)
{
    StartWithProject();
    EXPECT_EQ(Probe("thread").code, APIERR_GENERAL);
    EXPECT_EQ(Host().Record().Beeps(), 0);
    EXPECT_THAT(GS::MainThreadCheck::Violations(), ElementsAre("Host_Beep called from a thread other than the main thread"));
    // The violation was provoked on purpose. The list is reached through static calls and not
    // through this host, so it is emptied to keep the entry from outliving the test.
    GS::MainThreadCheck::ClearViolations();
}

TEST_F(Faithfulness, UndoableCommandsAreOneStepAndFailuresLeaveNothing)
{
    StartWithProject();
    EXPECT_EQ(Probe("undo", {{"mode", "throw"}}).code, APIERR_COMMANDFAILED);
    EXPECT_EQ(Probe("undo", {{"mode", "outside"}, {"guid", Text(m_wall)}}).code, APIERR_NEEDSUNDOSCOPE);
    EXPECT_EQ(Probe("undo", {{"mode", "step"}, {"guid", Text(m_lockedWall)}}).code, APIERR_NOTEDITABLE);
    // The failures were of three kinds: an exception, a change outside an undo scope and a wall on
    // a locked layer. None may leave a step, not even an empty one.
    EXPECT_TRUE(Host().Undo().StepNames().empty());

    EXPECT_EQ(Probe("undo", {{"mode", "step"}, {"guid", Text(m_wall)}}).code, NoError);
    EXPECT_EQ(Host().GetProject().FindElement(m_wall), nullptr);
    EXPECT_EQ(Host().Undo().StepNames(), (std::vector<std::string>{"Remove element"}));
    // Undo works on the project passed to it, so the wall is looked up anew by its GUID
    // afterwards.
    EXPECT_TRUE(Host().Undo().Undo(Host().GetProject()));
    EXPECT_NE(Host().GetProject().FindElement(m_wall), nullptr);
}

TEST_F(Faithfulness, EventLoopCallsRunLaterAndTheHostDisposesOfTheirLists)
{
    StartWithProject();
    EXPECT_EQ(Probe("event-loop").code, NoError);
    EXPECT_THAT(DebugLines("TestAddon: the event-loop"), ElementsAre()) << "not before the loop runs";
    // The parameter list belongs to the waiting call and must stay open until that call has run;
    // disposing of it earlier would leave the call without its parameters.
    EXPECT_EQ(Host().Parameters().OpenLists(), 1u);
    // Queued calls run only when the loop is drained, so the test decides when that happens.
    Platform::HostLoop::Drain();
    EXPECT_THAT(DebugLines("TestAddon: the event-loop"), ElementsAre("TestAddon: the event-loop call ran"));
    EXPECT_EQ(Host().Parameters().OpenLists(), 0u);
}

TEST_F(Faithfulness, AnUnexpectedDialogIsCancelledAndRecorded)
{
    StartWithProject();
    EXPECT_EQ(Probe("dialog").code, 0);
    EXPECT_THAT(DG::DialogScript::Failures(),
        ElementsAre("Modal dialog \"Korvex test question\" was not expected; it was cancelled"));
    // Clears the recorded failure, which was expected here, so that it is not left over for
    // whatever reads the script next.
    DG::DialogScript::Reset();
}

TEST_F(Faithfulness, CallsLeaveJournalLinesInAHostThatKeepsJournals)
{
    StartWithProject();
    // Two calls are made, so at least two lines are due. The lower bound leaves room for other
    // calls that write to the journals.
    EXPECT_GE(JournalLinesAfterAListAndAnAttributeRead(), 2u);
}

TEST_F(Faithfulness, AHostToldNotToJournalCallsKeepsNoJournalLines)
{
    // As korvex-host runs for hours: calls leave no lines behind, in the project
    // it opened and in a new one.
    HostRuntime::HostOptions options;
    // Set before the start, so that it already holds for the project StartWithProject opens.
    options.journalCalls = false;
    StartWithProject(options);
    EXPECT_EQ(JournalLinesAfterAListAndAnAttributeRead(), 0u);
    // A new project brings journals of its own, so the option has to be applied again and not just
    // to the first project.
    Host().NewProject();
    EXPECT_EQ(JournalLinesAfterAListAndAnAttributeRead(), 0u);
}
