// The host stand-in's services for the exports, called as an add-on calls them:
// the cutting planes in a handle of the caller's, the temporary folder, the IFC
// save with its scripted answer, and the failing-call switch of each.
#include <gmock/gmock.h>

#include <fstream>

#include "Api/ErrorCodes.h"
#include "Api/ExportTypes.h"
#include "Api/HostFunctionList.h"
#include "GS/Blocks.h"
#include "IO/Location.h"
#include "src/HostUtilsFixture.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

using testing::ElementsAre;

class HostExportCalls : public HostUtilsFixture {
protected:
    static GSErrCode Save(Int32 type, const IO::Location& location)
    {
        // The record is zeroed apart from the type, so scale and database in the recorded saves
        // come from the project's state. The cast is needed because the call takes its arguments
        // as pointers to non-const data.
        Host::FileSaveRecord save{};
        save.fileTypeID = type;
        Host::IfcSaveParameters parameters{};
        return ACAPI_Automate(Host::APIDo_SaveID, &save, const_cast<IO::Location*>(&location), &parameters);
    }
    // The id is a copy local to this helper, so its address can be passed without touching the
    // caller's value.
    static GSErrCode Folder(Int32 id, IO::Location& location)
    {
        return ACAPI_Environment(Host::APIEnv_GetSpecFolderID, &id, &location, nullptr);
    }
    TempDir m_dir{"korvex-host-export"};
};

TEST_F(HostExportCalls, CuttingPlanesComeInAHandleOfTheCaller)
{
    Environment().cuttingOn = true;
    Environment().cuttingPlanes = {{1, 0, 0, 2}, {0, 0, 3, -1}};
    Host::CuttingPlanes planes;
    // The call allocates the handle and leaves it to the caller, who has to dispose of it as done
    // below.
    ASSERT_EQ(ACAPI_Environment(Host::APIEnv_Get3DCuttingPlanesID, &planes, nullptr, nullptr), NoError);
    EXPECT_TRUE(planes.isCutPlanes);
    ASSERT_EQ(planes.count, 2);
    // The handle's size must be exactly two planes, the same number as the count. A handle points
    // to a pointer, hence the dereference before the index.
    EXPECT_EQ(GS::GetHandleSize(reinterpret_cast<GSHandle>(planes.planes)), 2 * sizeof(Host::CuttingPlane));
    EXPECT_EQ((*planes.planes)[1].c, 3.0);
    EXPECT_EQ((*planes.planes)[1].d, -1.0);
    GS::DisposeHandle(reinterpret_cast<GSHandle>(planes.planes));

    // The structure still holds the handle just disposed of, so the null found after this call
    // proves that the pointer is written for an empty list too.
    Environment().cuttingPlanes.clear();
    ASSERT_EQ(ACAPI_Environment(Host::APIEnv_Get3DCuttingPlanesID, &planes, nullptr, nullptr), NoError);
    EXPECT_EQ(planes.planes, nullptr);
    // Without a structure to fill, the call answers bad parameters.
    EXPECT_EQ(ACAPI_Environment(Host::APIEnv_Get3DCuttingPlanesID, nullptr, nullptr, nullptr), APIERR_BADPARS);
}

TEST_F(HostExportCalls, OnlyTheTemporaryFolderIsKnownAndItIsTheFolderTheHostGivesEveryCaller)
{
    IO::Location location;
    IO::Location hostsOwn;
    // No project folder is set yet, so this is the host's fallback. Both ways of asking must give
    // the same folder, here and after the project sets its own.
    ASSERT_EQ(Folder(Host::TemporaryFolderID, location), NoError) << "the host's own without the project's";
    ASSERT_EQ(Host_GetSpecialFolder(Host::SpecialFolderAddonTemporary, &hostsOwn), NoError);
    EXPECT_FALSE(location.ToUtf8Path().empty());
    EXPECT_EQ(location.ToUtf8Path(), hostsOwn.ToUtf8Path());

    Environment().temporaryFolder = m_dir.Path().string();
    EXPECT_EQ(Folder(Host::TemporaryFolderID, location), NoError);
    EXPECT_EQ(location.ToUtf8Path(), m_dir.Path().string());
    ASSERT_EQ(Host_GetSpecialFolder(Host::SpecialFolderAddonTemporary, &hostsOwn), NoError);
    EXPECT_EQ(hostsOwn.ToUtf8Path(), m_dir.Path().string());
    // An id other than the temporary folder's is refused even though a folder is set.
    EXPECT_EQ(Folder(3, location), APIERR_BADPARS);
}

TEST_F(HostExportCalls, SavingAsIfcWritesTheScriptedFileOrAnswersTheScriptedCode)
{
    // The text to write is set before the save. Reading back with getline drops the line break, so
    // the comparison below has none.
    Environment().savedIfc = "ISO-10303-21;\n";
    const IO::Location file((m_dir / "a.ifc").string());
    EXPECT_EQ(Save(Host::IfcFileType, file), NoError);
    std::ifstream written(file.ToUtf8Path());
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "ISO-10303-21;");

    EXPECT_EQ(Save(7, file), APIERR_BADPARS) << "only IFC is served";
    // From here each save answers this code. A new name is used so that the check for an absent
    // file is not misled by the first save.
    Environment().saveResult = Host::SaveCancelled;
    EXPECT_EQ(Save(Host::IfcFileType, IO::Location((m_dir / "b.ifc").string())), Host::SaveCancelled);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "b.ifc"));
    // All three attempts are recorded, the refused type and the cancelled save included, so an
    // entry here shows that a save was asked for and not that it succeeded.
    EXPECT_THAT(Environment().saves,
        ElementsAre("SAVE 41 " + file.ToUtf8Path() + " scale 100 database 1", "SAVE 7 " + file.ToUtf8Path() + " scale 100 database 1",
            "SAVE 41 " + (m_dir / "b.ifc").string() + " scale 100 database 1"));
}

TEST_F(HostExportCalls, EachAnswersTheFailingCallSwitch)
{
    Environment().temporaryFolder = m_dir.Path().string();
    // The switches belong, in this order, to the three calls below. The requests are valid and the
    // folder is set, so the general error can only come from the switch; a bad request would
    // answer bad parameters.
    Environment().failingCalls = {"GC3D", "GSPF", "SAVE"};
    Host::CuttingPlanes planes;
    IO::Location location;
    EXPECT_EQ(ACAPI_Environment(Host::APIEnv_Get3DCuttingPlanesID, &planes, nullptr, nullptr), APIERR_GENERAL);
    EXPECT_EQ(Folder(Host::TemporaryFolderID, location), APIERR_GENERAL);
    EXPECT_EQ(Save(Host::IfcFileType, IO::Location((m_dir / "c.ifc").string())), APIERR_GENERAL);
}

} // namespace
} // namespace korvex::test
