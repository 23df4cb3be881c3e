// The file dialog as korvex-host answers it with a standing folder (--save-folder):
// the proposed name in that folder, or "export" with the filter's extension where
// the proposed name would make no file or a hidden one.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "DG/FileDialog.h"

namespace {

struct StandingCase {
    std::string proposed;
    std::string chosen;
};

class StandingFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        DG::FileDialog::Reset();
        DG::FileDialog::SetStandingFolder("/saved");
    }
    void TearDown() override
    {
        DG::FileDialog::SetStandingFolder("");
        DG::FileDialog::Reset();
    }
};

TEST_F(StandingFolderTest, ChoosesTheProposedNameOrExportWhereItHasNoStem)
{
    DG::FileTypeManager types("StandingFolderTest");
    const int thermiq = types.AddType("Thermiq", "thmq");
    const std::vector<StandingCase> cases = {
        {"Sample.thmq", "/saved/Sample.thmq"},
        {"folder/Sample.thmq", "/saved/Sample.thmq"},
        {"plain", "/saved/plain"},
        {".thmq", "/saved/export.thmq"}, // FILENAME + ".thmq" for a project without a name
        {"..thmq", "/saved/export.thmq"},
        {"", "/saved/export.thmq"},
        {".", "/saved/export.thmq"},
        {"..", "/saved/export.thmq"},
        {"folder/.thmq", "/saved/export.thmq"},
    };
    for (const StandingCase& standing : cases) {
        DG::FileDialog dialog(0);
        dialog.AddFilter(types, thermiq);
        dialog.SetFileName(standing.proposed);
        ASSERT_TRUE(dialog.Invoke()) << standing.proposed;
        EXPECT_EQ(dialog.GetSelectedFile().ToUtf8Path(), standing.chosen) << standing.proposed;
    }
}

} // namespace
