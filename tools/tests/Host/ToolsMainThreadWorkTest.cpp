// What the web interface asks of the loaded KorvexTools.apx and the add-on does
// in the host: asked over loopback with the port and access token the add-on gave
// the bridge, served by the add-on's server workers, and done on the host's main
// thread (the test's, which pumps the host loop meanwhile). The fixture fails a
// test on any host call made from another thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DG/DialogScript.h"
#include "DG/FileDialog.h"
#include "LocalizedToolsFixture.h"
#include "Runtime/HostRecord.h"
#include "support/HostLoopPump.h"
#include "support/LoopbackHttp.h"
#include "support/ScopedEnvironment.h"
#include "support/ZipBuilder.h"

using namespace korvex::test;

namespace {

namespace fs = std::filesystem;

const char* const kNothingDone = "Error: DoProcessDirectory did not completed successfully";

class ToolsMainThreadWork : public LocalizedToolsFixture {
protected:
    // The add-on started with these texts and a new project, its bridge launched.
    WebAccess Start(const std::vector<TestString>& strings)
    {
        const ScopedEnvironment record("KORVEX_BRIDGE_STANDIN_RECORD", BridgeRecordFile().string());
        StartFromFolder({{1, "en-GB", "en", "English", 9, "en"}}, strings);
        Host().NewProject();
        return OpenWebTool();
    }
};

// The partner's page asks for the RRF file through the download route: the
// route answers at once, and the export (the project's location, the file dialog)
// runs on the main thread while the route's worker waits.
class ToolsPartnerExportRoute : public ToolsMainThreadWork {};

TEST_F(ToolsPartnerExportRoute, TheRrfFileAskedForByThePageIsCopiedWhereTheUserSays)
{
    const WebAccess access = Start({});
    ASSERT_NE(access.port, 0) << BridgeRecord();
    const fs::path folder = m_folder / "project";
    fs::create_directories(folder);
    std::ofstream(folder / "house.rrf") << "rrf";
    Host().GetProject().SetFileLocation((folder / "house.pln").string());
    const fs::path target = folder / "copy.rrf";
    DG::FileDialog::Reset();
    DG::FileDialog::ExpectChoice(target.string());

    const HttpResponse answer = GetFromWebTool(access, "download?url=https%3A%2F%2Fpartner%2Fexportrrffile");
    EXPECT_EQ(answer.status, 200) << answer.head;
    EXPECT_EQ(answer.body, "OK");
    ASSERT_TRUE(PumpUntil([&target]() { return fs::exists(target); })) << "the user's copy was never written";
    EXPECT_EQ(DG::FileDialog::Shown().size(), 1u);
    EXPECT_EQ(Host().UserInterface()->Messages().size(), 0u) << "no \"nothing to export\" warning";
}

// A package the processing makes nothing of: the host's report window says so,
// with its alert, from the main thread, and the page and the user are told.
class ToolsEmptyPackageRoute : public ToolsMainThreadWork {};

TEST_F(ToolsEmptyPackageRoute, APackageOfNothingIsReportedInTheHostsReportWindowWithItsAlert)
{
    const WebAccess access = Start({
        {"STR_OPERATION_RESULT", 1, "Result"},
        {"STR_ERROR_PROCESSING_DOWNLOADED_FILES", 1, ""},
    });
    ASSERT_NE(access.port, 0) << BridgeRecord();
    DG::DialogScript::Expect({"Result", {}, {}, ""});
    const std::string headers =
        "Content-Type: application/zip\r\nContent-Disposition: attachment; filename=\"package.zip\"\r\n";

    const HttpResponse answer = PostToWebTool(access, "process", BuildZip({Member("notes.abc", "nothing")}), headers,
        30000);
    EXPECT_EQ(answer.status, 200) << answer.head;
    EXPECT_EQ(answer.body, "No result set");
    ASSERT_TRUE(PumpUntil([this]() { return !DG::DialogScript::Shown().empty(); })) << "the result was never shown";
    EXPECT_EQ(Host().Record().Reports(), (std::vector<HostRuntime::ReportEntry>{{kNothingDone, true}}));
}

} // namespace
