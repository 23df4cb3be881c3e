// The Thermiq export on a sample of the building shell: the converter's input
// against a golden file, and the menu run as the host runs it: the boundaries
// question, the summary, the save dialog, the model file's bytes, and what opens
// it afterwards.
#include <gmock/gmock.h>

#include <limits>
#include <optional>
#include <tuple>

#include <json/reader.h>
#include <json/value.h>

#include "Api/ErrorCodes.h"
#include "CatalogueAttributes/AttributeUserData.h"
#include "DG/DialogScript.h"
#include "DG/FileDialog.h"
#include "Exports/ExportCommandHandler.h"
#include "src/Exports/ExportFixture.h"
#include "Exports/ExportToThermiq.h"
#include "Formats/Version.h"
#include "Project/Model3D.h"
#include "Project/ProjectBuilder.h"
#include "Thermal/GeometryConvertor.h"
#include "Thermal/GeometryConvertorInput.h"
#include "UserData/KorvexUserData.h"
#include "Library/utils.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    std::string errors;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
    return value;
}

// Takes the version from the running build, so major 1, minor 2 and build 3 give "KorvexTools
// 1.2.3". The golden file holds a placeholder in its place and needs no edit when the version
// changes.
std::string Signer()
{
    const KXVersion version = Version::GetVersion();
    return "KorvexTools " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
        std::to_string(version.build);
}

// Collects straight from the project that is open now, with no menu and no dialogs. Each call
// collects again, so a test can change the environment between two calls and compare the results.
Json::Value InputOfProject()
{
    GeometryConvertorInput model;
    CollectThermiqInput(model);
    Json::Value json(Json::objectValue);
    model.ToJson(json);
    return json;
}

// The model file the converter makes of the project's input, with CR LF.
std::string ExpectedModel(bool boundaries)
{
    Json::Value request = InputOfProject();
    request["generate_xml"] = true;
    // The collected input is the same for both answers. This flag alone makes the two models
    // differ.
    request["export_boundary_conditions"] = boundaries;
    Json::Value output;
    GeometryConvertor().Run(request, output);
    EXPECT_FALSE(output.isMember("error")) << output["error"].asString();
    // Expects bare line feeds from the converter: a CR LF already in its text would come out as CR
    // CR LF.
    return CUtils::ReplaceAll(output["xml"].asString(), "\n", "\r\n");
}

// The dialogs run inside the call of Menu, so a test has to script all the answers before it and
// can look at the texts, files and opened pages only after it.
class ThermiqExport : public ExportFixture {
protected:
    // The question and the summary have the same title. Only the button tells them apart: Yes or
    // No here, OK for the summary.
    void ExpectQuestion(bool yes) { DG::DialogScript::Expect({"Geometry export", {}, {}, yes ? "Yes" : "No"}); }
    void ExpectSummary() { DG::DialogScript::Expect({"Geometry export", {}, {}, "OK"}); }
    // The person's part of one run: the boundaries answer (none when not asked),
    // the summary's OK and the file chosen (none: cancel).
    void ScriptRun(std::optional<bool> boundaries, std::optional<std::string> file)
    {
        // Tests whether there is an answer at all, not which one: false still scripts a question,
        // answered with No.
        if (boundaries)
            ExpectQuestion(*boundaries);
        ExpectSummary();
        DG::FileDialog::ExpectChoice(std::move(file));
    }
    // The texts of the dialogs shown, by title.
    static std::vector<std::string> DialogTexts(const std::string& title)
    {
        // Texts of all dialogs with the title go into one list in the order shown, so the question
        // stands before the summary. Empty texts and those that repeat the title are left out,
        // which lets the tests compare the list exactly.
        std::vector<std::string> texts;
        for (const DG::ShownDialog& dialog : DG::DialogScript::Shown())
            for (const DG::ShownItem& item : dialog.items)
                if (dialog.title == title && item.kind == DG::ItemKind::LeftText && !item.text.empty() &&
                    item.text != title)
                    texts.push_back(item.text);
        return texts;
    }
    // The export of a model the converter refuses: the refusal is reported, and
    // neither the summary nor the save dialog follows; nothing is written or opened.
    void ExpectRefusedExport(const std::string& error)
    {
        // The menu returns NoError for a refused model too. The failure shows only in the reports,
        // so this check alone would not notice it.
        EXPECT_EQ(Menu(kThermiqExportMenu), NoError);
        EXPECT_THAT(Reports(), ElementsAre("Failed to export geometry: " + error));
        EXPECT_THAT(DialogTexts("Geometry export"), ElementsAre("Export the boundary conditions?")) << "no summary";
        // The answer to the question must have been used up. The caller scripts that answer and
        // nothing more, as an OK for the summary would stay pending and fail here.
        EXPECT_EQ(DG::DialogScript::PendingAnswers(), 0u);
        EXPECT_THAT(DG::FileDialog::Shown(), IsEmpty());
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
            files.push_back(entry.path().filename().string());
        // A directory is listed in no particular order. The exact match works because a single
        // file is expected; with a second one the order would have to be ignored.
        EXPECT_THAT(files, ElementsAre("korvextools_loc.db"));
        EXPECT_THAT(m_records.OpenedPages(), IsEmpty());
    }
    // Unlike DialogTexts this looks at every dialog and every kind of item, whatever the title,
    // and wants the whole text to match. That makes it the stricter check for a question that must
    // not appear.
    static bool Shows(const std::string& text)
    {
        for (const DG::ShownDialog& dialog : DG::DialogScript::Shown())
            for (const DG::ShownItem& item : dialog.items)
                if (item.text == text)
                    return true;
        return false;
    }
};

TEST_F(ThermiqExport, TheConverterInputOfTheSampleEqualsTheGoldenFile)
{
    OpenSample();
    const std::string golden = ReadBytes(fs::path(KORVEX_TOOLS_FIXTURES) / "exports" / "thermiq-input.json");
    Json::Value expected = ParseJson(CUtils::ReplaceAll(golden, "KorvexTools <version>", Signer()));
    // Parsing the golden file and writing it again drops its own layout, so line breaks,
    // indentation and the order of members do not count. Comparing text rather than values makes a
    // failure print both sides.
    EXPECT_EQ(InputOfProject().toStyledString(), expected.toStyledString());
}

TEST_F(ThermiqExport, TheProjectNameFallsBackToTheFileName)
{
    OpenSample();
    // The project name is emptied and the file name in the next entry is filled, so the expected
    // value can only come from the fallback. Its accented letter also shows that the text arrives
    // as UTF-8.
    Environment().autoTexts[0].value = GS::UniString();
    Environment().autoTexts[1].value = GS::UniString::FromUtf8("Škola");
    EXPECT_EQ(InputOfProject()["project_name"].asString(), "Škola");
}

TEST_F(ThermiqExport, CutPlanesAreTakenOnlyWhileCuttingIsOn)
{
    OpenSample();
    // The first three numbers are the normal n and the fourth is d in n . p = d. The second plane
    // has a zero normal, from which no point can be worked out.
    Environment().cuttingPlanes = {{3, 0, 4, 10}, {0, 0, 0, 1}, {1, 0, 0, -2}};
    const Json::Value planes = InputOfProject()["cut_planes"];
    ASSERT_EQ(planes.size(), 2u) << "the plane without a normal is skipped";
    // (3, 0, 4) . p = 10 at p = (1.2, 0, 1.6): the point lies on the plane.
    EXPECT_DOUBLE_EQ(planes[0]["a"]["x"].asDouble(), 1.2);
    EXPECT_DOUBLE_EQ(planes[0]["a"]["z"].asDouble(), 1.6);
    // The normal is passed on as given: it keeps its length of 5 and is not scaled to 1. The point
    // makes up for that, being n * d / |n|², here (3, 0, 4) * 10 / 25.
    EXPECT_DOUBLE_EQ(planes[0]["normal"]["x"].asDouble(), 3.0);
    // The skipped plane leaves no gap, so the third plane is at index 1. Its point is (1, 0, 0) *
    // -2 / 1.
    EXPECT_DOUBLE_EQ(planes[1]["a"]["x"].asDouble(), -2.0);

    // The planes stay set and only the switch changes. The member is then missing altogether
    // rather than an empty list.
    Environment().cuttingOn = false;
    EXPECT_FALSE(InputOfProject().isMember("cut_planes"));
}

TEST_F(ThermiqExport, TheMenuWritesTheModelWithCrLfAndOpensItInTheProgram)
{
    OpenSample();
    // With the program installed the run ends by opening the written model; without it the
    // information page opens instead.
    InstallThermiq(true);
    // Made from the same project by the same converter. The test therefore covers what the menu
    // adds, such as the answer, the line ends and the file name, and not whether the converter's
    // model is right.
    const std::string expected = ExpectedModel(true);
    // The name typed with another extension gets the model's.
    ScriptRun(true, (m_dir / "model.txt").string());

    EXPECT_EQ(Menu(kThermiqExportMenu), NoError);

    EXPECT_EQ(ReadBytes(m_dir / "model.thmq"), expected);
    EXPECT_FALSE(fs::exists(m_dir / "model.txt"));
    // With each CR LF pair taken out, a line feed that is left had no carriage return before it.
    EXPECT_EQ(CUtils::ReplaceAll(expected, "\r\n", "").find('\n'), std::string::npos) << "a bare line feed";
    EXPECT_THAT(DialogTexts("Geometry export"),
        ElementsAre("Export the boundary conditions?", "5 shapes: 0 cut out, 5 ok (5 cut, 0 colliding), 0 skewed (0, 0)"));
    const std::vector<DG::ShownFileDialog> shown = DG::FileDialog::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, 4);
    EXPECT_THAT(shown[0].extensions, ElementsAre("thmq"));
    // The name the dialog proposes. The file is still written under the name the script chose.
    EXPECT_EQ(shown[0].fileName, "skala.thmq");
    EXPECT_EQ(shown[0].selectedFilter, 0);
    EXPECT_THAT(m_records.OpenedPages(), ElementsAre((m_dir / "model.thmq").string()));
    EXPECT_THAT(Reports(), IsEmpty());
}

TEST_F(ThermiqExport, RefusingTheBoundariesLeavesThemOutAndWithoutTheProgramThePageOpens)
{
    OpenSample();
    const std::string expected = ExpectedModel(false);
    ScriptRun(false, (m_dir / "model.thmq").string());

    EXPECT_EQ(Menu(kThermiqExportMenu), NoError);

    EXPECT_EQ(ReadBytes(m_dir / "model.thmq"), expected);
    // If the sample had no boundary conditions, both models would be equal and the comparison
    // above would pass whichever answer was used.
    EXPECT_NE(expected, ExpectedModel(true)) << "the answer must show in the model";
    EXPECT_THAT(m_records.OpenedPages(), ElementsAre("https://web.example/thermiq"));

    // The setting replaces the default page, so the second run must open this address.
    Configure("thermiq_info_url=https://maker.example/thermiq\n");
    ScriptRun(false, (m_dir / "model.thmq").string());
    EXPECT_EQ(Menu(kThermiqExportMenu), NoError);
    // The record keeps the pages of both runs, which is why the default page is still first in the
    // list.
    EXPECT_THAT(m_records.OpenedPages(), ElementsAre("https://web.example/thermiq", "https://maker.example/thermiq"));
}

TEST_F(ThermiqExport, ACancelledSaveWritesNothing)
{
    OpenSample();
    ScriptRun(true, std::nullopt);

    EXPECT_EQ(Menu(kThermiqExportMenu), NoError);

    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
        files.push_back(entry.path().filename().string());
    EXPECT_THAT(files, ElementsAre("korvextools_loc.db"));
    EXPECT_THAT(m_records.OpenedPages(), IsEmpty());
    // Cancelling is not a failure: the menu returns NoError and nothing is reported.
    EXPECT_THAT(Reports(), IsEmpty());
}

TEST_F(ThermiqExport, AnUnwritableFolderIsReportedAndNothingOpens)
{
    OpenSample();
    // The folder does not exist, so the run goes through the question, the summary and the save
    // dialog and fails only when the file is written.
    ScriptRun(true, (m_dir / "missing" / "model.thmq").string());

    EXPECT_EQ(Menu(kThermiqExportMenu), NoError);

    EXPECT_THAT(Reports(), ElementsAre("Failed to write geometry to output file: " + std::to_string(APIERR_GENERAL)));
    // The export must not create the missing folder to get its file written.
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_THAT(m_records.OpenedPages(), IsEmpty());
}

TEST_F(ThermiqExport, AModelTheConverterRefusesIsReportedAndNothingIsWrittenOrOpened)
{
    OpenSample();
    InstallThermiq(true);
    // A cutting plane 1e12 metres from the origin: the converter takes coordinates up to 1e11.
    Environment().cuttingPlanes = {{1, 0, 0, 1e12}};
    // Only the question is scripted, because the conversion fails before the summary. ScriptRun
    // would leave an OK and a file choice unused.
    ExpectQuestion(true);

    ExpectRefusedExport("A coordinate of the model is not a finite number within 1e11 units");
}

TEST_F(ThermiqExport, AnEmptyProjectAsksNothingAndSummarisesZeros)
{
    // No project is opened. The question is skipped, but the summary and the save dialog still
    // come, and the dialog is cancelled.
    ScriptRun(std::nullopt, std::nullopt);

    EXPECT_EQ(Menu(kThermiqExportMenu), NoError);

    EXPECT_THAT(DialogTexts("Geometry export"), ElementsAre("0 shapes: 0 cut out, 0 ok (0 cut, 0 colliding), 0 skewed (0, 0)"));
    EXPECT_FALSE(Shows("Export the boundary conditions?"));
}

TEST_F(ThermiqExport, AProfileWallAloneContributesNoShape)
{
    HostProject::ProjectBuilder builder;
    API_Element wall{};
    wall.wall.structure = Host::ProfileStructure;
    wall.wall.end = {5, 0};
    const API_Guid guid = builder.AddElement(Host::WallElement, wall);
    // The wall gets a real box of 5 by 0.3 by 3, so a missing shape cannot be put down to missing
    // geometry. Its profile structure is what keeps it out.
    builder.Get().FindElement(guid)->model3D = {HostProject::BoxBody({0, 0, 0}, {5, 0.3, 3})};
    Host().OpenProject(builder.Build());

    const Json::Value input = InputOfProject();
    EXPECT_FALSE(input.isMember("shapes"));
    EXPECT_FALSE(input.isMember("materials"));
}

TEST_F(ThermiqExport, TheSummaryCountsEachResult)
{
    GeometryConvertorInput converted;
    // Result, cut state and collision of each shape. Four have result 0; two of these have cut
    // state 2 and two a collision other than 0, while cut state 1 does not count as cut. Result 1
    // is the one cut out. Result 2 twice and result 3 once give "3 skewed (2, 1)", and 1 + 4 + 3
    // makes the 8 shapes.
    const std::vector<std::tuple<int, int, int>> entries = {
        {0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 1, 2}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    for (const auto& [result, cut, collision] : entries) {
        ShapeReport entry;
        entry.conversion_result = result;
        entry.cut_state = cut;
        entry.collision = collision;
        converted.report.push_back(entry);
    }
    EXPECT_EQ(FormatThermiqSummary(converted), "8 shapes: 1 cut out, 4 ok (2 cut, 2 colliding), 3 skewed (2, 1)");
}

TEST_F(ThermiqExport, MaterialValuesThatAreNotFiniteNumbersAreRefused)
{
    struct Case {
        // A pointer to the member lets one loop spoil a different field in each case.
        double Host::BuildingMaterialData::*field;
        double value;
        const char* name; // in the converter's request
    };
    const Case cases[] = {
        {&Host::BuildingMaterialData::thermalConductivity, std::numeric_limits<double>::quiet_NaN(), "thermal_conductivity"},
        {&Host::BuildingMaterialData::density, std::numeric_limits<double>::infinity(), "density"},
    };
    for (const auto& [field, value, name] : cases) {
        SCOPED_TRACE(name);
        // Opened again in each pass, so that the value spoiled by one case does not reach the next
        // and change the expected message.
        OpenSample();
        Project().FindAttribute(Host::BuildingMaterialAttribute, m_sample.concrete)->record.buildingMaterial.*field = value;
        ExpectQuestion(true);

        ExpectRefusedExport(std::string("The value ") + name + " of material \"Beton C25/30\" is not a finite number");
        // ExpectRefusedExport wants exactly one question among the dialogs shown, so those of this
        // pass have to go before the next one.
        DG::DialogScript::Reset();
    }
}

TEST_F(ThermiqExport, ClimateNumbersThatAreNotFiniteAreRefusedWhenTheBoundariesAreExported)
{
    OpenSample();
    InstallThermiq(true);
    // The climate of both composites: the export takes it from the first.
    for (Int16 composite : {m_sample.wallComposite, m_sample.slabComposite}) {
        Host::AttributeHeader header;
        header.type = Host::CompositeAttribute;
        header.index = composite;
        KorvexUserData data;
        // The stored data is read, changed in one attribute and written back, so everything else
        // the export needs from it stays as the sample has it.
        ASSERT_EQ(GetAttributeUserData(header, data), NoError);
        // The value is stored as text. It becomes a number that is not finite only when it is
        // read, so the refusal has to come from the export.
        data.GetData("ThermalProperties").SetAttribute("ExteriorTemperature", "nan");
        ASSERT_EQ(SetAttributeUserData(header, data), NoError);
    }
    ExpectQuestion(true);

    ExpectRefusedExport("The climate value ExteriorTemperature is not a finite number");
    DG::DialogScript::Reset();

    // Without the boundary conditions the climate is not written: the model is.
    ScriptRun(false, (m_dir / "model.thmq").string());
    EXPECT_EQ(Menu(kThermiqExportMenu), NoError);
    // Stops the test here if nothing was written, since the search below would prove nothing
    // without a file.
    ASSERT_TRUE(fs::exists(m_dir / "model.thmq"));
    EXPECT_EQ(ReadBytes(m_dir / "model.thmq").find("TeplotaVenkovni"), std::string::npos);
}

} // namespace
} // namespace korvex::test
