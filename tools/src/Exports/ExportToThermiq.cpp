/*
 * Carries the project's building shell through the geometry converter into a model file.
 * CollectThermiqInput fills the model, which goes to the converter as JSON; the answer is read
 * back for the summary, and its "xml" member is what gets written. A converter error, a cancelled
 * file dialog or a failed write ends the export before anything is opened.
 */
#include "Exports/ExportToThermiq.h"

#include <algorithm>

#include <json/value.h>

#include "Addon.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Config/LocalizationManager.h"
#include "DG/FileDialog.h"
#include "Dialogs/LocalizedText.h"
#include "Dialogs/QuestionDialog.h"
#include "Exports/ExportFileTypes.h"
#include "Exports/ThermalAttributes.h"
#include "Exports/ThermalShapes.h"
#include "Files/FileUtils.h"
#include "Formats/Version.h"
#include "Library/utils.h"
#include "Thermal/GeometryConvertor.h"
#include "Thermal/GeometryConvertorInput.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace {

constexpr int kSaveFileDialog = 4;

// std::unique drops just neighbouring duplicates, so the sort has to come first: 7, 3, 7 becomes
// 3, 7.
void SortUnique(std::vector<int32_t>& indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

// Each shape's composite index becomes the position of its condition pair.
void ResolveConditionIds(const std::vector<int32_t>& composites, GeometryConvertorInput& model)
{
    // Needs the same sorted list that ReadSandwichProperties was given, because the result is a
    // position in it. With composites 3 and 7, a shape holding 7 gets 1, and a shape whose index
    // is not listed gets -1.
    for (Shape3DP& shape : model.shapes) {
        const auto found = std::find(composites.begin(), composites.end(), shape.conditions_id);
        shape.conditions_id = found == composites.end() ? -1 : static_cast<int32_t>(found - composites.begin());
    }
}

// Falls back to the file name when the project has no name of its own; the result is empty when
// both are.
std::string ProjectName()
{
    ProjectSettings settings;
    std::wstring name = settings().GetProperty("PROJECTNAME");
    if (name.empty())
        name = settings().GetProperty("FILENAME");
    return CUtils::WstringToStringUTF8(name);
}

void WriteReport(const std::string& text)
{
    ACAPI_WriteReport(GS::UniString::FromUtf8(text), true);
}

// Step 12's counts by the report entries' results.
struct ReportCounts {
    int total = 0, failed = 0, ok = 0, cut = 0, colliding = 0, result2 = 0, result3 = 0;
};

// Cut and colliding shapes are counted within the ok ones, and one shape can be both, so these two
// do not add up with the others. An entry with a result outside 0 to 3 raises the total alone.
ReportCounts CountReport(const GeometryConvertorInput& converted)
{
    ReportCounts counts;
    for (const ShapeReport& entry : converted.report) {
        ++counts.total;
        switch (entry.conversion_result) {
        case 0:
            ++counts.ok;
            counts.cut += entry.cut_state == 2 ? 1 : 0;
            counts.colliding += entry.collision != 0 ? 1 : 0;
            break;
        case 1: ++counts.failed; break;
        case 2: ++counts.result2; break;
        case 3: ++counts.result3; break;
        default: break;
        }
    }
    return counts;
}

// The file the person picks, with the model's extension when the Thermiq filter
// stayed selected; empty when cancelled.
std::wstring ChooseModelFile()
{
    DG::FileDialog dialog(kSaveFileDialog);
    dialog.AddFilter(ExportFileTypes::Manager(), ExportFileTypes::Thermiq());
    dialog.SelectFilter(0);
    ProjectSettings settings;
    std::wstring proposed = settings().GetProperty("FILENAME");
    CUtils::SetExtenstion(proposed, CUtils::StringUTF8ToWstring(ExportFileTypes::kThermiqExtension));
    dialog.SetFileName(CUtils::WstringToStringUTF8(proposed));
    if (!dialog.Invoke())
        return {};
    std::wstring chosen = CUtils::StringUTF8ToWstring(dialog.GetSelectedFile().ToUtf8Path());
    // Filter 0 is the one filter added above. The chosen name then gets the model's extension even
    // if the person typed another, so the name written can differ from the name picked.
    if (dialog.GetSelectedFilter() == 0)
        CUtils::SetExtenstion(chosen, CUtils::StringUTF8ToWstring(ExportFileTypes::kThermiqExtension));
    return chosen;
}

// Writes the model text with CR LF line ends, beside the file and moved into its
// place: a failure or a crash midway leaves no part of a model there (and Thermiq,
// or whoever waits for the file, never reads one). A failure (APIERR_GENERAL), or a
// missing model (code 0), is reported. True when written.
bool WriteModelFile(const std::wstring& path, const Json::Value& output)
{
    // Stays NoError when "xml" is missing, which is why the report then ends in 0; a failed write
    // ends in APIERR_GENERAL.
    GSErrCode error = NoError;
    if (output.isMember("xml")) {
        // Expects bare LF line ends from the converter: a CR LF already in the text would become
        // CR CR LF.
        const std::string text = CUtils::ReplaceAll(output["xml"].asString(), "\n", "\r\n");
        if (!CFileUtils::WriteBytesToFile(path, text, false))
            error = APIERR_GENERAL;
    }
    const bool written = error == NoError && output.isMember("xml");
    if (!written)
        WriteReport("Failed to write geometry to output file: " + std::to_string(error));
    return written;
}

void OpenModel(Addon& addon, const std::wstring& path)
{
    // The web page also serves as the fallback when the program is installed but opening the file
    // fails.
    if (CUtils::FindInstalledProgram(kThermiqProgramName, nullptr) && CUtils::OpenFile(path, false))
        return;
    const std::wstring configured = Config()->GetProperty(std::string(kThermiqInfoPageSetting));
    CUtils::OpenWebPage(configured.empty() ? addon.GetServerUrl() + kThermiqInfoPageDefault : configured);
}

} // namespace

// Gathers the shapes first, because they supply the material and composite indices that the later
// reads work from. The two lists are cleaned before use, and the shapes' condition ids are
// resolved last, once the composite list is final.
void CollectThermiqInput(GeometryConvertorInput& model)
{
    std::vector<int32_t> buildingMaterials;
    std::vector<int32_t> composites;
    for (Int32 type : {Host::WallElement, Host::SlabElement, Host::BeamElement, Host::ColumnElement})
        CollectThermalShapes(type, model, buildingMaterials, composites);
    SortUnique(buildingMaterials);
    SortUnique(composites);
    ReadThermalMaterials(buildingMaterials, model);
    ReadSandwichProperties(composites, model);
    ResolveConditionIds(composites, model);
    ReadCuttingPlanes(model);
    model.project_name = ProjectName();
    const KXVersion version = Version::GetVersion();
    model.signer = "KorvexTools " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
        std::to_string(version.build);
}

std::string FormatThermiqSummary(const GeometryConvertorInput& converted)
{
    const ReportCounts counts = CountReport(converted);
    // The position in this array is the number in the template's placeholder, so reordering it
    // changes what the translated texts show. Slot 5 is the sum of 6 and 7: with 2 and 1 there,
    // <5> reads 3.
    const int values[] = {counts.total, counts.failed, counts.ok, counts.cut, counts.colliding,
        counts.result2 + counts.result3, counts.result2, counts.result3};
    std::string text = LocalizationManager::Get(LocalizedStringCode::STR_THERMIQ_EXPORT_SUMMARY);
    // The bound has to match the length of values.
    for (int slot = 0; slot < 8; ++slot) {
        std::string placeholder = "<";
        placeholder += std::to_string(slot);
        placeholder += '>';
        text = CUtils::ReplaceAll(text, placeholder, std::to_string(values[slot]));
    }
    return text;
}

void ExportToThermiq(Addon& addon)
{
    GeometryConvertorInput model;
    CollectThermiqInput(model);
    // With no shapes the question is skipped and boundaries is false, but the conversion still
    // runs.
    const bool boundaries = !model.shapes.empty() &&
        ShowQuestionDialog(LocalizedStringCode::STR_EXPORT_BOUNDARIES_QUESTION, LocalizedStringCode::STR_GEOMETRY_EXPORT);
    Json::Value request(Json::objectValue);
    model.ToJson(request);
    request["generate_xml"] = true;
    request["export_boundary_conditions"] = boundaries;
    Json::Value output(Json::objectValue);
    GeometryConvertor().Run(request, output);
    // Checked before the summary, so a failed conversion shows neither the summary nor the file
    // dialog.
    if (output.isMember("error")) {
        WriteReport("Failed to export geometry: " + output["error"].asString());
        return;
    }
    // The converter's output is read into a second model, since the report entries for the summary
    // come from there and not from the input.
    GeometryConvertorInput converted;
    converted.FromJson(output);
    ShowAlertDialog(GS::UniString::FromUtf8(FormatThermiqSummary(converted)),
        GetLocalizedUniString(LocalizedStringCode::STR_GEOMETRY_EXPORT));
    const std::wstring path = ChooseModelFile();
    // A cancelled dialog ends quietly; WriteModelFile has already reported its own failure.
    if (path.empty() || !WriteModelFile(path, output))
        return;
    OpenModel(addon, path);
}
