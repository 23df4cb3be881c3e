// GeometryConvertor::WriteXml: the thermal-bridge program's XML model of the
// converted blocks and, on request, its climate data and boundary-condition
// groups. Lines are indented with tabs and end with LF; the last has no line end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Diagnostics/exceptions.h"
#include "Text/CLocaleNumbers.h"
#include "Thermal/GeometryConvertor.h"
#include "Thermal/GeometryConvertorInput.h"
#include "Thermal/ThermiqXml.h"

namespace Thermal {

namespace {

// Used in pairs, outside then inside, by the position of the condition set; the seventh group
// colour needed is the first again.
constexpr uint32_t kGroupColours[] = {0xC8616D8C, 0xC88DC890, 0xC8465064, 0xC883FCA2, 0xC8655CFC, 0xC8FCB683};

// Condition rows in the order written, with their element names.
constexpr std::pair<const char*, const char*> kConditionRows[] = {{"Projected", "Navrhove"},
    {"January", "January"}, {"February", "February"}, {"March", "March"}, {"April", "April"}, {"May", "May"},
    {"June", "June"}, {"July", "July"}, {"August", "August"}, {"September", "September"}, {"October", "Oktober"},
    {"November", "November"}, {"December", "December"}, {"U", "U"}, {"period1", "obdobi1"},
    {"period2", "obdobi2"}, {"period3", "obdobi3"}, {"period4", "obdobi4"}, {"period5", "obdobi5"},
    {"period6", "obdobi6"}, {"period7", "obdobi7"}, {"period8", "obdobi8"}, {"period9", "obdobi9"}};

// Climate attributes, the thermal_properties keys they take their values from (a
// null key writes 0), and whether the program reads the value as a number (the
// soil's values, the altitude, temperatures, the period and the humidity) or as a
// name or class.
struct ClimateAttribute {
    const char* attribute;
    const char* key;
    // Used only by RequireFiniteClimateNumbers; the value is written as the caller's text either
    // way.
    bool number;
};

constexpr ClimateAttribute kClimateAttributes[] = {{"Stat", "Country", false}, {"Lokalita", "City", false},
    {"KlimOblast", "ClimaticArea", false}, {"Exterier", "Exterior", false}, {"TypZeminy", "GroundType", false},
    {"cRoZeminy", "GroundCRo", true}, {"lambdaZeminy", "GroundLambda", true}, {"ObvodKce", nullptr, true},
    {"plochaKce", nullptr, true}, {"tloustkaObvodZdi", nullptr, true}, {"nadmVyska", "Altitude", true},
    {"TeplotaVenkovni", "ExteriorTemperature", true}, {"PeriodaTeplotnihoKmitu", "TemperatureCycle", true},
    {"ZpusobVytapeni", "HeatingType", false}, {"RhTrida", "RhClass", false},
    {"RhNavrhovaVnitrni", "ProjectedRhInterior", true}, {"teplotaVzduchuVnitrni", "AirTemperatureInternal", true},
    {"teplotaNavrhVnitrni", "ProjectedAirTemperatureInternal", true},
    {"StavebniKonstrukce", "BuildingConstruction", false}};

// Written in this order after "days" in each condition row.
constexpr const char* kConditionValues[] = {"Te", "Rse", "RseSummer", "Sd", "Rh"};

// Appends a line: its tabs, the text and LF.
void Line(std::string& out, int tabs, const std::string& text)
{
    out.append(static_cast<size_t>(tabs), '\t').append(text).append("\n");
}

// Always eight digits with leading zeros. Blocks ask for upper case and groups for lower case, so
// 0xC8616D8C in a group is "#c8616d8c".
std::string HexColour(uint32_t colour, bool upper)
{
    char text[16];
    std::snprintf(text, sizeof text, upper ? "#%08X" : "#%08x", static_cast<unsigned>(colour));
    return text;
}

void AppendBox(std::string& line, const FixedAABB& box)
{
    const char* names[3][2] = {{"xMin", "xMax"}, {"yMin", "yMax"}, {"zMin", "zMax"}};
    for (int axis = 0; axis < 3; ++axis) {
        AppendFixedPointAttribute(line, names[axis][0], box.min[axis], 4);
        AppendFixedPointAttribute(line, names[axis][1], box.max[axis], 4);
    }
}

void WriteBlock(std::string& out, const Block3D& block)
{
    Line(out, 2, "<!--Blok materiálu '" + EscapeComment(block.material_name) + "'-->");
    std::string line = "<Block3D";
    AppendTextAttribute(line, "materialName", block.material_name);
    AppendBox(line, block);
    const std::pair<const char*, double> values[] = {{"lambda", block.lambda}, {"mju", block.mju},
        {"emissivity1", block.emissivity1}, {"emissivity2", block.emissivity2}, {"density", block.density},
        {"Sd", block.sd}, {"R", block.r}, {"cp", block.cp}};
    for (const auto& [name, value] : values)
        AppendDecimalAttribute(line, name, value, 3);
    // Keeps the lower 24 bits of the material's colour and sets the top byte to C8, whatever it
    // held: 0x00FF8040 is written as "#C8FF8040".
    const uint32_t colour = (static_cast<uint32_t>(block.color) & 0xFFFFFFu) | 0xC8000000u;
    line.append(" color=\"").append(HexColour(colour, true)).append("\"");
    AppendTextAttribute(line, "materialID", block.material_name);
    Line(out, 2, line + " />");
}

// A value missing from a row counts as 0, so each written row has its full set of attributes.
double FindConditionValue(const std::map<std::string, double>& row, const char* name)
{
    const auto found = row.find(name);
    return found != row.end() ? found->second : 0.0;
}

// A row that the set does not hold gives no element at all, whereas a single missing value inside
// a row is written as 0. Days are written without decimals, the other values with three.
void WriteConditionRow(const BoundaryConditions& set, const char* key, const char* element, std::string& out)
{
    const auto found = set.conditions.find(key);
    if (found == set.conditions.end())
        return;
    std::string line = std::string("<") + element;
    AppendDecimalAttribute(line, "days", FindConditionValue(found->second, "days"), 0);
    for (const char* name : kConditionValues)
        AppendDecimalAttribute(line, name, FindConditionValue(found->second, name), 3);
    Line(out, 3, line + " />");
}

// Box and condition set are matched by position: the box's material holds the index of the set.
// Boxes that still enclose a volume belong to no group and are not exported.
bool BelongsToGroup(const Boundary3D& box, int j)
{
    return box.HasZeroVolume() && box.material == j;
}

// Writes one side (inside or outside) of condition set j: the group's attributes, its condition
// rows, then its boxes. Set 0 has the bare name and later ones a suffix, such as "_2" for set 2.
void WriteBoundaryGroup(const std::vector<Boundary3D>& list, const BoundaryConditions& set, int j, std::string& out,
    bool internal, uint32_t colour)
{
    // A group without boxes is left out entirely, its condition rows included.
    if (std::none_of(list.begin(), list.end(), [&](const Boundary3D& box) { return BelongsToGroup(box, j); }))
        return;
    std::string name = internal ? "Vnitřní" : "Vnější";
    if (j > 0)
        name += "_" + std::to_string(j);
    Line(out, 2, "<!--Skupina okrajových podmínek s definicí '" + name + "'-->");
    std::string line = "<Boundary3DGroup";
    AppendTextAttribute(line, "ID", name);
    AppendTextAttribute(line, "IsInternal", internal ? "True" : "False");
    AppendDecimalAttribute(line, "safetyRhMargin", set.safety_rh_margin, 3);
    AppendDecimalAttribute(line, "Rhsicr", set.rhsicr, 3);
    line.append(" color=\"").append(HexColour(colour, false)).append("\">");
    Line(out, 2, line);
    for (const auto& [key, element] : kConditionRows)
        WriteConditionRow(set, key, element, out);
    // Applies the same test as the check above, so a group that was opened holds at least one box.
    // Each box is wrapped in a Block3DGroup of its own.
    for (const Boundary3D& box : list) {
        if (!BelongsToGroup(box, j))
            continue;
        Line(out, 3, "<!--Skupina okrajových podmínek-->");
        Line(out, 3, "<Block3DGroup>");
        Line(out, 3, "<!--Okrajová podmínka-->");
        std::string boundary = "<Boundary3D";
        AppendBox(boundary, box);
        boundary.append(" normal=\"").append(std::to_string(box.PlaneAxis())).append("\" />");
        Line(out, 4, boundary);
        Line(out, 3, "</Block3DGroup>");
    }
    Line(out, 2, "</Boundary3DGroup>");
}

// A missing property gives empty text, which is written as an empty attribute and passes the check
// for finite numbers.
std::string FindThermalProperty(const GeometryConvertorInput& model, const char* key)
{
    const auto found = model.thermal_properties.find(key);
    return found != model.thermal_properties.end() ? found->second : std::string();
}

// Whether the whole text (white space around it aside, a decimal comma taken for a
// point) is a number that is not finite: "nan", "inf" or one beyond every double.
bool IsNonFiniteNumber(std::string text)
{
    // A comma is taken as the decimal sign only when the text has no point, so "1,5" is read as
    // 1.5 while "1,234.5" keeps its comma.
    if (text.find('.') == std::string::npos)
        std::replace(text.begin(), text.end(), ',', '.');
    const CDoubleScan scan = ScanCDouble(text);
    // Text that does not start with a number, such as a name or an empty value, is not refused
    // here, and neither is a finite number.
    if (scan.consumed == 0 || std::isfinite(scan.value))
        return false;
    // Anything but white space after the number makes the text something other than a number: "inf
    // " is refused, "inf x" is not.
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(scan.consumed), text.end(),
        [](char c) { return IsCSpace(c); });
}

// The climate values the program reads as numbers must be finite: "nan" or "inf"
// is written as it stands, and the program cannot read the model then.
void RequireFiniteClimateNumbers(const GeometryConvertorInput& model)
{
    for (const ClimateAttribute& climate : kClimateAttributes) {
        if (climate.number && climate.key != nullptr && IsNonFiniteNumber(FindThermalProperty(model, climate.key)))
            throw KXError((std::string("The climate value ") + climate.key + " is not a finite number").c_str());
    }
}

// Writes a second group beside that of the blocks. The climate values become attributes of its
// opening tag, and the condition sets follow inside it, the outside group of each set before its
// inside group.
void WriteConditionGroups(const GeometryConvertorInput& model, std::string& out)
{
    std::string line = "<Block3DGroup";
    for (const ClimateAttribute& climate : kClimateAttributes)
        AppendTextAttribute(
            line, climate.attribute, climate.key != nullptr ? FindThermalProperty(model, climate.key) : "0");
    Line(out, 1, line + " >");
    for (size_t j = 0; j < model.sandwich_properties.size(); ++j) {
        const ThermalConditions& set = model.sandwich_properties[j];
        const int index = static_cast<int>(j);
        // Set 1 takes colours 2 and 3; set 4 takes them again, since 8 and 9 leave 2 and 3 when
        // divided by 6.
        WriteBoundaryGroup(model.outside_boundaries, set.external, index, out, false, kGroupColours[(2 * j) % 6]);
        WriteBoundaryGroup(model.inside_boundaries, set.internal, index, out, true, kGroupColours[(2 * j + 1) % 6]);
    }
    Line(out, 1, "</Block3DGroup>");
}

} // namespace

} // namespace Thermal

// Builds one MeshBlock3D element that holds the group of blocks and, on request, the group of
// conditions. It relies on Compute having run, as it writes the lists as they are and leaves the
// model unchanged.
std::string& GeometryConvertor::WriteXml(
    const GeometryConvertorInput& model, std::string& out, bool exportBoundaryConditions)
{
    using namespace Thermal;
    // Stands before the first Line call, so a refused climate value leaves out as it was.
    if (exportBoundaryConditions)
        RequireFiniteClimateNumbers(model);
    Line(out, 0, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    Line(out, 0, "<!--Software: 'BrakenfeldInsulation-Thermiq' Exporter: '" + EscapeComment(model.signer) + "'-->");
    std::string line = "<MeshBlock3D";
    AppendTextAttribute(line, "name", model.project_name);
    line += " structure.type=\"0\" comment=\"\">";
    Line(out, 0, line);
    Line(out, 1, "<!--Nehomogenní blok-->");
    line = "<Block3DGroup";
    AppendTextAttribute(line, "name", model.project_name);
    line += " layer.type=\"0\" lambda=\"0\" mju=\"0\" density=\"0\" cp=\"0\">";
    Line(out, 1, line);
    for (const Block3D& block : model.blocks) {
        // A block that is flat on some axis has no volume to calculate with and is left out.
        if (!block.HasZeroVolume())
            WriteBlock(out, block);
    }
    Line(out, 1, "</Block3DGroup>");
    if (exportBoundaryConditions)
        WriteConditionGroups(model, out);
    out += "</MeshBlock3D>";
    return out;
}
