// The add-on's IFC export entry: the exported file decorated and packed with its
// quantities report into a zip archive beside it, under one three-phase progress
// operation, and what is left behind when a step fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "Addon/ProgressOperation.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "Platform/HostLoop.h"
#include "Zip/ZipFile.h"
#include "support/AttributeHandlerDouble.h"
#include "support/IfcFixtures.h"
#include "support/LocalizationTestDb.h"
#include "support/ScopedMainThread.h"
#include "support/StepFiles.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"
#include "support/ToolRun.h"
#include "support/ZipReading.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// An add-on whose attribute handler knows the decoration fixture's materials.
class DecoratingAddon : public TestAddon {
protected:
    AttributeHandlerBase* InitAttributeHandler() override
    {
        return new AttributeHandlerDouble(AttributeHandlerDouble::Fixture("Ifc/decoration-attributes.json"));
    }
};

// The length unit is the millimetre, and record 11 refers to record 10. The materials added by the
// tests are numbered 40 and 41, or 100 to 139, because a record number may occur only once in a
// STEP file.
const std::string Units = "#10=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#11=IFCUNITASSIGNMENT((#10));\n";

// A model without elements: two materials and the records around them.
std::string Model()
{
    return IfcText(OwnerHistoryRecords + Units + "#40=IFCMATERIAL('Brick');\n#41=IFCMATERIAL('Concrete');\n");
}

// The fixture gives each test an initialised add-on with a recording progress window, a small text
// database and a fresh model.ifc, all in a temporary folder. Tests steer failures through the
// window and then look at which files remain and how many operations were completed.
class DecorateIfcExportTest : public ::testing::Test {
protected:
    DecorateIfcExportTest()
    {
        // These texts stand for the three phases of the export. Tests compare the window's phase
        // text with "Writing", so that value must stay in step with them.
        CreateLocalizationDb(m_dir / "korvextools_loc.db", {{1, "en-GB", "en", "English", 9, "en"}},
            {
                {"STR_PROCESSING_IN_PROGRESS_LONG", 1, "Reading"},
                {"extending_parameters", 1, "Decorating"},
                {"writing_data", 1, "Writing"},
            });
        LocalizationManager::ResetForTests(WidePath(m_dir.Path()), nullptr);
        // Work that an earlier test left queued on the host loop is cleared here, before this
        // test's add-on exists.
        Platform::HostLoop::Drain();
        m_addon.GiveProgressWindow();
        m_addon.InitAddon(nullptr, "archicad", "", nullptr, false);
        // The port comes from the process id, so test processes running side by side seldom
        // collide. It lies between 30000 and 54999; process 60123, for example, gets 30000 + 10123
        // = 40123.
        m_addon.InitServer(30000 + static_cast<int>(getpid() % 25000), 200);
        WriteFile(m_ifc, Model());
    }

    // A destructor's body runs before the members are destroyed, so the temporary folder still
    // exists during this reset.
    ~DecorateIfcExportTest() override { LocalizationManager::ResetForTests(WidePath(m_dir.Path()), nullptr); }

    int Completions()
    {
        // Counting the recorded slot calls, rather than asking whether there was one, catches an
        // operation completed twice as well as one never completed.
        const auto calls = m_addon.SlotCalls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "OnProcessCompleted"));
    }

    // The export's return value is dropped; callers get the caught exception's details and must
    // check its thrown flag, since a call that succeeds comes back in the same way.
    ThrownKX DecorateFailing(bool deleteSource)
    {
        return CatchKX([&]() { m_addon.DecorateIfcExport(WidePath(m_ifc), L"Export", deleteSource); });
    }

    // The order of these members matters. The two paths are built from m_dir and so must follow
    // it, and destruction runs backwards: the add-on goes first, then the folder, and the
    // main-thread scope last.
    ScopedMainThread m_mainThread;
    TempDir m_dir{"korvex-ifc-entry"};
    fs::path m_ifc = m_dir / "model.ifc";
    fs::path m_archive = m_dir / "model.zip";
    DecoratingAddon m_addon;
};

TEST_F(DecorateIfcExportTest, TheArchiveHoldsTheDecoratedFileAndTheReport)
{
    // The result is the archive's bare file name, not its path, and the extension .ifc has been
    // replaced by .zip.
    EXPECT_EQ(m_addon.DecorateIfcExport(WidePath(m_ifc), L"Export", true), L"model.zip");

    EXPECT_FALSE(fs::exists(m_ifc));
    ZipFile archive(WidePath(m_archive), nullptr, false, false, false);
    EXPECT_EQ(archive.GetEntriesCount(), 2);
    const std::string decorated = ReadMember(archive, L"model.ifc");
    // A search with rfind from position 0 can match only at the start, so this asks whether the
    // text begins with the STEP header.
    EXPECT_EQ(decorated.rfind("ISO-10303-21;", 0), 0u);
    EXPECT_NE(decorated.find("IFCMATERIAL('Brick')"), std::string::npos);
    EXPECT_EQ(ReadMember(archive, L"mat_report.csv").rfind("\"ifc element id\";\"element guid\"", 0), 0u);

    std::string output;
    // An outside tool reads the archive too, so an error that ZipFile made alike in writing and
    // reading would still show. The option -t checks the stored checksums, and -Z1 lists one name
    // per line, which is why the names below are searched with a line break.
    EXPECT_EQ(RunTool({"unzip", "-t", m_archive.string()}, &output), 0) << output;
    EXPECT_EQ(RunTool({"unzip", "-Z1", m_archive.string()}, &output), 0) << output;
    EXPECT_NE(output.find("model.ifc\n"), std::string::npos) << output;
    EXPECT_NE(output.find("mat_report.csv\n"), std::string::npos) << output;

    // One completion against three new phases shows that the steps share a single operation
    // instead of opening one each.
    EXPECT_EQ(Completions(), 1);
    const auto commands = m_addon.ProgressWindow()->Commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                  [](const RanCommand& ran) { return ran.command == ProgressWindowHandler::ENewPhase; }),
        3);
    EXPECT_EQ(m_addon.ProgressWindow()->Caption(), L"Export");
    EXPECT_EQ(m_addon.ProgressWindow()->PhaseText(), L"Writing");
}

TEST_F(DecorateIfcExportTest, WithoutDeleteSourceTheExportedFileStays)
{
    EXPECT_EQ(m_addon.DecorateIfcExport(WidePath(m_ifc), L"Export", false), L"model.zip");
    // The source must be unchanged to the byte, so the decoration may not be written into it even
    // for a while and left there.
    EXPECT_EQ(ReadFile(m_ifc), Model());
    EXPECT_TRUE(fs::exists(m_archive));
}

TEST_F(DecorateIfcExportTest, AShortPathKeepsItsExtension)
{
    // The working directory belongs to the whole process, so it is put back before any check. The
    // relative name "a.ifc" has only five characters and becomes a.ifc.zip, while the longer path
    // of the other tests loses its extension.
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir.Path());
    WriteFile(m_dir / "a.ifc", Model());

    std::wstring name;
    // EXPECT_NO_THROW also protects the restore below: an exception passing through here would
    // leave later tests in a deleted folder.
    EXPECT_NO_THROW(name = m_addon.DecorateIfcExport(L"a.ifc", L"Export", true));

    fs::current_path(previous);
    EXPECT_EQ(name, L"a.ifc.zip");
    EXPECT_TRUE(fs::exists(m_dir / "a.ifc.zip"));
    EXPECT_FALSE(fs::exists(m_dir / "a.ifc"));
}

TEST_F(DecorateIfcExportTest, AnEarlierArchiveIsReplacedNotExtended)
{
    {
        // The inner scope ends this ZipFile before the export starts, so the old archive is
        // complete on disk and no longer held open.
        ZipFile stale(WidePath(m_archive), nullptr, true, false, false);
        stale.AddFile(L"stale.txt", std::string("old"), false);
        ASSERT_EQ(stale.Close(), 0);
    }
    m_addon.DecorateIfcExport(WidePath(m_ifc), L"Export", false);

    ZipFile archive(WidePath(m_archive), nullptr, false, false, false);
    TZipFileEntry entry;
    // FindEntry gives 0 for an entry it finds, so any other value means that the stale file is
    // gone.
    EXPECT_NE(archive.FindEntry(L"stale.txt", entry, false), 0);
    EXPECT_EQ(archive.GetEntriesCount(), 2);
}

TEST_F(DecorateIfcExportTest, AFailedPhaseDeletesTheSourceAndLeavesNoArchive)
{
    // The window is set to fail before the export begins. The code 6 must come back in the
    // exception, and the source is deleted even though no archive was made, because the caller
    // asked for that.
    m_addon.ProgressWindow()->FailWith(6);

    const ThrownKX thrown = DecorateFailing(true);

    EXPECT_TRUE(thrown.thrown);
    EXPECT_EQ(thrown.code, 6);
    EXPECT_FALSE(fs::exists(m_ifc));
    EXPECT_FALSE(fs::exists(m_archive));
    EXPECT_EQ(Completions(), 1);
}

TEST_F(DecorateIfcExportTest, AFailureWhileWritingTheArchiveLeavesNone)
{
    // Once the written file's progress has moved on from the phase's start, the
    // window cancels.
    RecordingProgressWindow* window = m_addon.ProgressWindow();
    // The flag is set once the writing phase shows 0 percent, and only a later value above 0
    // cancels. Without it, a percentage still standing from the phase before could cancel too
    // early. It is shared so that copies of the callback work on the same flag.
    auto armed = std::make_shared<bool>(false);
    window->WhileRunning([window, armed]() {
        if (window->PhaseText() != L"Writing")
            return;
        if (window->GetCurrentProgressPercentage() == 0)
            *armed = true;
        else if (*armed)
            window->FailWith(9);
    });
    // Records enough for the written file to report its progress more than once.
    std::string materials;
    for (int i = 0; i < 40; ++i)
        materials += "#" + std::to_string(100 + i) + "=IFCMATERIAL('M" + std::to_string(i) + "');\n";
    WriteFile(m_ifc, IfcText(OwnerHistoryRecords + Units + materials));

    const ThrownKX thrown = DecorateFailing(false);

    EXPECT_TRUE(thrown.thrown);
    EXPECT_EQ(thrown.message, "Aborted");
    EXPECT_FALSE(fs::exists(m_archive));
    // The archive's temporary neighbour must be gone as well, while the source stays because this
    // call did not ask for its deletion.
    EXPECT_FALSE(fs::exists(m_dir / "model.zip.temp"));
    EXPECT_TRUE(fs::exists(m_ifc));
    EXPECT_EQ(Completions(), 1);
}

TEST_F(DecorateIfcExportTest, APendingOperationRefusesTheExportWithTheCleanUp)
{
    // The add-on allows one operation at a time, so this one makes the export fail at once. The
    // source is still deleted, which shows that the clean-up covers a refusal too.
    auto pending = std::make_unique<ProgressOperation>(m_addon, L"Other", 1);

    const ThrownKX thrown = DecorateFailing(true);

    EXPECT_TRUE(thrown.thrown);
    EXPECT_EQ(thrown.message, "Another progress operation is already pending");
    EXPECT_FALSE(fs::exists(m_ifc));
    EXPECT_FALSE(fs::exists(m_archive));
    // The pending operation is not ours to complete.
    EXPECT_EQ(Completions(), 0);
    // Destroying the operation is what completes it, so the count rises to 1 only here.
    pending.reset();
    EXPECT_EQ(Completions(), 1);
}

} // namespace
} // namespace korvex::test
