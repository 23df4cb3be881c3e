#pragma once
// The menu command "Export to Thermiq": the building shell of the project (walls,
// slabs, beams and columns with their layers, the building materials with their
// thermal values, the composites' boundary conditions and the 3D cutting planes)
// becomes the model file of the thermal-bridge program Thermiq. The converter's
// summary is shown, the person picks the file, the model is written with CR LF
// line ends and opened in the program, or the maker's page about the program is
// opened when it is not installed. Failures go to the host's report window.
// Main thread.
#include <string>

class Addon;
class GeometryConvertorInput;

// The setting that names the maker's page about Thermiq; without it the page
// "thermiq" of the suite's web server.
constexpr const char* kThermiqInfoPageSetting = "thermiq_info_url";
constexpr const wchar_t* kThermiqInfoPageDefault = L"thermiq";
constexpr const wchar_t* kThermiqProgramName = L"Thermiq";

// The converter's input of the open project: shapes, materials, conditions, cut
// planes, project name and signer.
void CollectThermiqInput(GeometryConvertorInput& model);

// The summary of a conversion's report in the localised template.
std::string FormatThermiqSummary(const GeometryConvertorInput& converted);

void ExportToThermiq(Addon& addon);
