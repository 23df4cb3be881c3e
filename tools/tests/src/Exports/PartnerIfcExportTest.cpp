// The partner export run from its menu over the partner setting's values: the
// IFC saved by the host at 1:100 on the floor plan, packed with the quantities
// report in the project's temporary folder, the upload page opened in the bridge
// with the zip's name in Base64; and each failure's answer.
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "Api/ErrorCodes.h"
#include "Api/ExportTypes.h"
#include "DG/DialogScript.h"
#include "Exports/ExportCommandHandler.h"
#include "src/Exports/ExportFixture.h"
#include "Exports/PartnerIfcExport.h"
#include "support/IfcFixtures.h"
#include "support/ScopedEnvironment.h"
#include "support/ToolRun.h"
#include "Library/utils.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

// What the host's IFC export writes of the sample: the owner history and a material.
const std::string kIfc = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
                         "FILE_NAME('sample.ifc','2026-01-01T00:00:00',('a'),('b'),'Korvex','host stand-in','');\n"
                         "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n" +
    OwnerHistoryRecords + "#10=IFCMATERIAL('Beton');\nENDSEC;\nEND-ISO-10303-21;\n";

// The temporary folder is derived from m_dir, which belongs to the base class and therefore exists
// when the member is initialised.
class PartnerExport : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        fs::create_directory(m_temp);
        Environment().temporaryFolder = m_temp.string();
        Environment().savedIfc = kIfc;
        // Scale 50 and the 3D window differ from the 1:100 and the floor plan that the export
        // saves with, so a state that is not put back afterwards shows.
        Project().SetDrawingScale(50);
        Host::DatabaseInfo model{};
        model.type = Host::Model3DDatabase;
        Project().SetCurrentDatabase(model);
    }
    // An absent folder makes the iterator throw, so the directory has to be created in SetUp. The
    // order of the names is not fixed.
    std::vector<std::string> TemporaryFiles() const
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_temp))
            files.push_back(entry.path().filename().string());
        return files;
    }

    fs::path m_temp = m_dir / "temp";
};

// The lines are added to the configuration file, and the flag tells whether the export should go
// ahead with them.
struct SettingCase {
    const char* name;
    const char* lines;
    bool runs;
};

class PartnerSetting : public PartnerExport, public testing::WithParamInterface<SettingCase> {};

TEST_P(PartnerSetting, OnlyAnAnsweredSettingLetsTheExportRun)
{
    Configure(GetParam().lines);
    // The answer to the dialog must be scripted beforehand, since the dialog opens while the menu
    // command runs.
    if (!GetParam().runs)
        DG::DialogScript::Expect({"Export to TORVA", {}, {}, "OK"});

    // The menu answers no error in both cases, so only the traces checked below tell whether the
    // export ran.
    EXPECT_EQ(Menu(kIfcExportMenu), NoError);

    if (!GetParam().runs) {
        const std::vector<DG::ShownDialog> shown = DG::DialogScript::Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Export to TORVA");
        EXPECT_TRUE(std::any_of(shown[0].items.begin(), shown[0].items.end(),
            [](const DG::ShownItem& item) { return item.text == "Tell us first whether you are a partner."; }));
        // Without a usable setting the page for the settings is opened instead, and nothing has
        // been saved or written by then.
        EXPECT_THAT(m_records.BridgeTools(), ElementsAre("launch setting"));
        EXPECT_THAT(Environment().saves, IsEmpty());
        EXPECT_THAT(TemporaryFiles(), IsEmpty());
        return;
    }
    const std::vector<std::string> files = TemporaryFiles();
    // Exactly one file may remain, the zip: the IFC and the report are gone from the folder once
    // they are packed. The message prints reports and saves, which tell how far a failed run came.
    ASSERT_EQ(files.size(), 1u) << testing::PrintToString(Reports()) << testing::PrintToString(Environment().saves);
    const auto alphanumeric = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    // The length is tested first; the ranges after it rely on there being 12 characters, eight for
    // the stem and four for ".zip".
    EXPECT_TRUE(files[0].size() == 12 && std::all_of(files[0].begin(), files[0].begin() + 8, alphanumeric) &&
        files[0].substr(8) == ".zip")
        << files[0];
    // The IFC shares its stem with the zip, for example Ab3dEf9Z.ifc in Ab3dEf9Z.zip, so its name
    // can be derived although the stem is not known beforehand.
    const std::string ifcName = files[0].substr(0, 8) + ".ifc";
    EXPECT_THAT(Environment().saves,
        ElementsAre("SAVE 41 " + (m_temp / ifcName).string() + " scale 100 database 1"));
    // The person's scale and window are back after the export has used its own.
    EXPECT_EQ(Project().DrawingScale(), 50);
    EXPECT_EQ(Project().CurrentDatabase().type, Host::Model3DDatabase);
    std::string listing;
    // Needs the unzip program on the machine; -Z1 lists the member names alone, one on each line.
    ASSERT_EQ(RunTool({"unzip", "-Z1", (m_temp / files[0]).string()}, &listing), 0) << listing;
    std::istringstream members(listing);
    std::vector<std::string> names;
    for (std::string name; std::getline(members, name);)
        names.push_back(name);
    EXPECT_THAT(names, testing::UnorderedElementsAre(ifcName, "mat_report.csv"));
    EXPECT_THAT(m_records.BridgeTools(),
        ElementsAre("launch project/upload/" + CUtils::Base64Encode(files[0])));
    EXPECT_THAT(Reports(), IsEmpty());
}

// The value is compared with its exact case: on and off both count as an answer and export alike,
// while On is treated like a missing line.
INSTANTIATE_TEST_SUITE_P(Values, PartnerSetting,
    testing::Values(SettingCase{"On", "torva_is_contractual_partner=on\n", true},
        SettingCase{"OffExportsAsOn", "torva_is_contractual_partner=off\n", true},
        SettingCase{"CapitalisedIsNotConfigured", "torva_is_contractual_partner=On\n", false},
        SettingCase{"Missing", "", false}),
    [](const testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

// Holds the code that the host's save answers, then the reports and the bridge launches expected
// from it.
struct FailureCase {
    const char* name;
    GSErrCode saveResult;
    std::vector<std::string> reports;
    std::vector<std::string> bridge;
};

class PartnerFailure : public PartnerExport, public testing::WithParamInterface<FailureCase> {};

// The menu answers no error here too, since the failure is told by a report or a help page. No
// file may stay behind, and the scale must be restored on this path as well.
TEST_P(PartnerFailure, IsAnsweredAndUploadsNothing)
{
    Configure("torva_is_contractual_partner=on\n");
    Environment().saveResult = GetParam().saveResult;

    EXPECT_EQ(Menu(kIfcExportMenu), NoError);

    EXPECT_EQ(Reports(), GetParam().reports);
    EXPECT_EQ(m_records.BridgeTools(), GetParam().bridge);
    EXPECT_THAT(TemporaryFiles(), IsEmpty());
    EXPECT_EQ(Project().DrawingScale(), 50);
}

// The three codes take three ways: a cancel and a general error each give one report and no
// launch, while -100 gives no report and opens the help page.
INSTANTIATE_TEST_SUITE_P(Codes, PartnerFailure,
    testing::Values(FailureCase{"CancelledByThePerson", Host::SaveCancelled, {"Aborted by user (0)"}, {}},
        FailureCase{"HostError", APIERR_GENERAL,
            {"The IFC export is not possible (" + std::to_string(APIERR_GENERAL) + ") - " + "General error code."}, {}},
        FailureCase{"TranslatorMissingOpensItsHelpSilently", -100, {}, {"launch help/ifc-translator"}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(PartnerExport, AnUploadPageThatNeverOpenedIsLoggedAsAnError)
{
    Configure("torva_is_contractual_partner=on\n");
    const ScopedEnvironment bridgeExitsAtOnce("KORVEX_BRIDGE_STANDIN", "early");

    EXPECT_EQ(Menu(kIfcExportMenu), NoError);

    // Only the beginning is compared, because the encoded zip name that follows changes from run
    // to run.
    EXPECT_THAT(Logged(), testing::HasSubstr("The upload page project/upload/"));
    EXPECT_THAT(Reports(), IsEmpty()) << "the page's trouble is not the person's";
}

TEST(PartnerUploadPath, EveryTemporaryZipNameEncodesToLettersAndDigitsOnly)
{
    // Base64 turns every three bytes into four characters on their own, and a
    // name of eight letters or digits and ".zip" is twelve bytes: the name is
    // safe when every group of three of its possible bytes is.
    const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // These three characters are the ones in Base64 output that are neither letters nor digits and
    // could upset a path.
    const auto safe = [](const std::string& bytes) {
        return CUtils::Base64Encode(bytes).find_first_of("+/=") == std::string::npos;
    };
    int unsafe = 0;
    // A name such as Ab3dEf9Z.zip splits into Ab3, dEf, 9Z. and zip. The inner loop covers the
    // 238328 triples for the first two groups, the line before it the 3844 pairs with a dot for
    // the third, and the last group is checked once below.
    for (char first : alphabet)
        for (char second : alphabet) {
            unsafe += safe(std::string{first, second, '.'}) ? 0 : 1;
            for (char third : alphabet)
                unsafe += safe(std::string{first, second, third}) ? 0 : 1;
        }
    EXPECT_EQ(unsafe, 0);
    EXPECT_TRUE(safe("zip"));
    EXPECT_EQ(PartnerIfcExport::UploadToolPath(L"Ab3dEf9Z.zip"), "project/upload/" + CUtils::Base64Encode("Ab3dEf9Z.zip"));
}

TEST(PartnerUploadPath, ANonAsciiNameIsEncodedFromItsUtf8Bytes)
{
    // The letter u016f takes two bytes in UTF-8, so the name has eight bytes: two full groups of
    // three and two bytes left over, which is why the result ends in one padding sign.
    EXPECT_EQ(PartnerIfcExport::UploadToolPath(L"D\u016fm.zip"), "project/upload/RMWvbS56aXA=");
}

} // namespace
} // namespace korvex::test
