#include "src/Exports/ExportFixture.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <json/value.h>
#include <tinyxml.h>

#include "Addon/AttributeHandlerBase.h"
#include "Api/AttributeTypes.h"
#include "Api/CommandTypes.h"
#include "CatalogueAttributes/AttributeUserData.h"
#include "Config/LocalizationManager.h"
#include "DG/DialogScript.h"
#include "DG/FileDialog.h"
#include "Library/utils.h"
#include "MenuCommands.h"
#include "Project/Model3D.h"
#include "Project/ProjectBuilder.h"
#include "UserData/KorvexUserData.h"
#include "support/LocalizationTestDb.h"

namespace korvex::test {

namespace {

// Each configuration begins with these lines, so a test's own lines are added to them and do not
// replace them. The closing line break keeps the first added line separate.
constexpr const char* kLogging = "consoleLog=2\nfileLog=0\ndefault_web_server=https://web.example/\n";

// KORVEX_PROGRAMDATA must be set before this is called, because a path cannot be built from the
// null pointer that getenv returns for an unset variable.
std::filesystem::path RegistryFile()
{
    return std::filesystem::path(std::getenv("KORVEX_PROGRAMDATA")) / "registry.ini";
}

Host::Color Gray()
{
    return {0.5, 0.5, 0.5};
}

API_Attribute SurfaceMaterial(Host::Color color)
{
    API_Attribute record;
    record.material.surface = color;
    return record;
}

// The embodied energy is derived as a tenth of the density, for example 240 for a density of 2400,
// so it differs between materials without one more argument.
Host::BuildingMaterialData Thermal(Int16 surface, double conductivity, double density, double capacity)
{
    Host::BuildingMaterialData data;
    data.material = surface;
    data.thermalConductivity = conductivity;
    data.density = density;
    data.heatCapacity = capacity;
    data.embodiedEnergy = density / 10.0;
    return data;
}

// The record and the body are stored side by side and neither is computed from the other, so the
// caller must give corners that fit the record's own measurements. The element was added just
// before, which is why the lookup is not checked.
API_Guid AddBox(HostProject::ProjectBuilder& builder, Int32 type, const API_Element& record, Host::Coord3 low,
    Host::Coord3 high)
{
    const API_Guid guid = builder.AddElement(type, record);
    builder.Get().FindElement(guid)->model3D = {HostProject::BoxBody(low, high)};
    return guid;
}

// Thickness 0.3 and height 3 are fixed, so the box passed along with a wall has to be 0.3 wide and
// 3 high. The caller fills the index that suits the structure and passes 0 for the other.
API_Element Wall(Int32 structure, Int16 material, Int16 composite, Host::Coord begin, Host::Coord end)
{
    API_Element record{};
    record.wall.begin = begin;
    record.wall.end = end;
    record.wall.thickness = 0.3;
    record.wall.height = 3.0;
    record.wall.structure = structure;
    record.wall.buildingMaterial = material;
    record.wall.composite = composite;
    return record;
}

// The attribute is addressed by type and index alone, so the project holding it must already be
// open. A failure marks the test as failed but lets the preparation go on.
void StoreUserData(Int32 type, Int16 index, KorvexUserData& data)
{
    Host::AttributeHeader header;
    header.type = type;
    header.index = index;
    EXPECT_EQ(SetAttributeUserData(header, data), NoError);
}

// The catalogue's thermal block of a composite: its climate attributes and both
// condition sides with one month each.
void StoreCompositeConditions(Int16 index, const std::string& climate, double margin)
{
    KorvexUserData data;
    TiXmlElement& thermal = data.GetData("ThermalProperties");
    thermal.SetAttribute("climate", climate);
    thermal.SetAttribute("altitude", "250");
    TiXmlElement interior("InteriorCondition");
    // to_string writes six decimals, so a margin of 0.05 is stored as "0.050000".
    interior.SetAttribute("safetyRhMargin", std::to_string(margin));
    interior.SetAttribute("Rhsicr", "0.8");
    TiXmlElement january("January");
    january.SetAttribute("Te", "20");
    january.SetAttribute("Rh", "50.5");
    // TinyXML inserts a copy of the node, so each element must have all its attributes and
    // children before it is inserted. A later change to the local object would not reach the
    // stored tree.
    interior.InsertEndChild(january);
    thermal.InsertEndChild(interior);
    TiXmlElement exterior("ExteriorCondition");
    TiXmlElement outside("January");
    outside.SetAttribute("Te", "-13");
    outside.SetAttribute("days", "31");
    // One value is deliberately no number, so a reader of these conditions also meets text where
    // it expects a figure.
    outside.SetAttribute("Rse", "not a number");
    exterior.InsertEndChild(outside);
    thermal.InsertEndChild(exterior);
    StoreUserData(Host::CompositeAttribute, index, data);
}

// The add-on's own attribute handler, or, in a build without one, a handler that
// knows no attributes, so that the IFC decoration has the handlers it needs.
class NoAttributes : public AttributeHandlerBase {
public:
    int GetAttribute(TAttributeType, const std::string&, int, Json::Value&) override { return kUnknown; }
    int HandleSetAttribute(TAttributeType, std::string&, const Json::Value&) override { return kUnknown; }
    // Unlike the other calls this one succeeds, with an empty array, so a caller that lists
    // attributes finds none instead of an error.
    int GetAttributes(TAttributeType, int, Json::Value& out) override
    {
        out["attributes"] = Json::Value(Json::arrayValue);
        return 0;
    }
    void GetSupportedTypes(std::set<TAttributeType>&) override {}
    int GetAttributeUserData(TAttributeType, const std::string&, KorvexUserData&) override { return kUnknown; }
    int SetAttributeUserData(TAttributeType, const std::string&, const KorvexUserData&) override { return kUnknown; }

private:
    static constexpr int kUnknown = 4;
};

class DecoratingAddon : public Addon {
protected:
    // The add-on's own handler is asked for first and kept when there is one. The substitute is
    // made only for a null answer and goes to the caller as a raw pointer from new.
    AttributeHandlerBase* InitAttributeHandler() override
    {
        AttributeHandlerBase* own = Addon::InitAttributeHandler();
        return own != nullptr ? own : new NoAttributes();
    }
};

} // namespace

void ExportFixture::SetUp()
{
    // The base fixture comes first, because the steps below work on the environment it sets up.
    HostUtilsFixture::SetUp();
    // Every text refers to language 1, the single language row. The numbered marks in the summary
    // are places for values, so the tests can see which count lands where.
    CreateLocalizationDb(m_dir / "korvextools_loc.db", {{1, "en-GB", "en", "English", 9, "en"}},
        {
            {"STR_THERMIQ_EXPORT_SUMMARY", 1, "<0> shapes: <1> cut out, <2> ok (<3> cut, <4> colliding), <5> skewed (<6>, <7>)"},
            {"STR_GEOMETRY_EXPORT", 1, "Geometry export"},
            {"STR_EXPORT_BOUNDARIES_QUESTION", 1, "Export the boundary conditions?"},
            {"STR_THERMIQ_FILE", 1, "Thermiq model"},
            {"STR_IFC_FILE", 1, "IFC file"},
            {"STR_ALL_FILES", 1, "All files"},
            {"STR_TORVA_EXPORT_NOT_CONFIGURED", 1, "Tell us first whether you are a partner."},
            {"STR_MENU_EXPORT_TORVA", 1, "Export to TORVA"},
            {"STR_ABORTED_BY_USER", 1, "Aborted by user"},
            {"IFC_EXPORT_NOT_POSSIBLE", 1, "The IFC export is not possible"},
            {"STR_OK", 1, "OK"},
            {"STR_YES", 1, "Yes"},
            {"STR_NO", 1, "No"},
        });
    // The manager is pointed at the folder only after the database has been written there.
    LocalizationManager::ResetForTests(CUtils::StringUTF8ToWstring(m_dir.Path().string()), nullptr);
    // The configuration has to exist before the add-on starts, even when the test adds no lines.
    Configure("");
    m_addon = std::make_unique<DecoratingAddon>();
    m_addon->Start();
    // The global instance is a plain pointer to the object owned by m_addon, so it is set after
    // the start and cleared before that object goes.
    Addon::SetInstance(m_addon.get());
}

void ExportFixture::TearDown()
{
    // Removes the planted program so that a following test does not find it installed.
    InstallThermiq(false);
    // Cleared before the object is destroyed, so the global pointer never refers to a dead add-on.
    Addon::SetInstance(nullptr);
    m_addon.reset();
    DG::FileDialog::Reset();
    m_config.reset();
    LocalizationManager::ResetForTests(std::wstring(), nullptr);
    HostUtilsFixture::TearDown();
}

void ExportFixture::Configure(const std::string& lines)
{
    // The former configuration object is destroyed before the next one is built, so two of them
    // never overlap. Earlier extra lines are lost: a test must pass everything it needs in one
    // call.
    m_config.reset();
    m_config.emplace(kLogging + lines);
}

void ExportFixture::OpenSample()
{
    // Each step uses indices returned by an earlier one: surfaces go into building materials,
    // those into composites, and both into elements. The order therefore cannot be changed freely.
    HostProject::ProjectBuilder builder;
    builder.AddLayer("Shell");
    const Int16 red = builder.AddAttribute(Host::MaterialAttribute, "Red", SurfaceMaterial({1.0, 0.0, 0.0}));
    const Int16 gray = builder.AddAttribute(Host::MaterialAttribute, "Gray", SurfaceMaterial(Gray()));
    m_sample.concrete = builder.AddBuildingMaterial("Beton C25/30", Thermal(red, 1.58, 2400, 1020));
    m_sample.insulation = builder.AddBuildingMaterial("EPS 70", Thermal(gray, 0.039, 15, 1270));
    // Its surface material does not exist: it stays out of the materials.
    m_sample.brick = builder.AddBuildingMaterial("Cihla", Thermal(99, 0.5, 1600, 900));
    m_sample.plaster = builder.AddBuildingMaterial("Omítka", Thermal(gray, 0.8, 1500, 1000));
    m_sample.wallComposite = builder.AddComposite("ETICS wall",
        {{m_sample.plaster, 0.01}, {m_sample.insulation, 0.1}, {m_sample.concrete, 0.2}});
    // The layers of 0.2 and 0.05 add up to the 0.25 given below as the slab's thickness and to the
    // height of its box, from 3 to 3.25.
    m_sample.slabComposite = builder.AddComposite("Roof slab", {{m_sample.concrete, 0.2}, {m_sample.insulation, 0.05}});

    // The wall's line runs through the middle of its box: y 0.15 between 0 and 0.3. The other two
    // walls follow the same rule along x.
    AddBox(builder, Host::WallElement, Wall(Host::BasicStructure, m_sample.brick, 0, {0, 0.15}, {5, 0.15}), {0, 0, 0},
        {5, 0.3, 3});
    AddBox(builder, Host::WallElement,
        Wall(Host::CompositeStructure, 0, m_sample.wallComposite, {0.15, 1}, {0.15, 4}), {0, 1, 0}, {0.3, 4, 3});
    AddBox(builder, Host::WallElement, Wall(Host::ProfileStructure, m_sample.concrete, 0, {6.15, 0}, {6.15, 4}),
        {6, 0, 0}, {6.3, 4, 3});
    API_Element slab{};
    slab.slab.thickness = 0.25;
    slab.slab.structure = Host::CompositeStructure;
    slab.slab.composite = m_sample.slabComposite;
    AddBox(builder, Host::SlabElement, slab, {0, 0, 3}, {5, 4, 3.25});
    API_Element beam{};
    beam.beam.buildingMaterial = m_sample.concrete;
    AddBox(builder, Host::BeamElement, beam, {0, 5, 2}, {5, 5.3, 2.5});
    API_Element column{};
    column.column.buildingMaterial = m_sample.concrete;
    AddBox(builder, Host::ColumnElement, column, {8, 8, 0}, {8.3, 8.3, 3});
    // Catalogue data can be stored only from here on, since it is written to attributes of the
    // open project.
    Host().OpenProject(builder.Build());

    Environment().autoTexts = {{GS::UniString::FromUtf8("Project name"), GS::UniString::FromUtf8("PROJECTNAME"),
                                   GS::UniString::FromUtf8("Dům Na Skále")},
        {GS::UniString::FromUtf8("File name"), GS::UniString::FromUtf8("FILENAME"), GS::UniString::FromUtf8("skala")}};
    Environment().cuttingOn = true;
    // Judged by its coefficients, the first plane has a normal of length 2, which scaled to length
    // 1 reads 0, 0, 1, 10. The second has a zero normal and so no direction, which gives the
    // exports a degenerate plane to handle.
    Environment().cuttingPlanes = {{0, 0, 2, 20}, {0, 0, 0, 5}};

    // Only the concrete gets these properties, so the other building materials show what an export
    // does without them.
    KorvexUserData concrete;
    concrete.GetProperties().SetUniquePropertyValue("VapourResistance", 80.0);
    concrete.GetProperties().SetUniquePropertyValue("Sd", 1.5);
    concrete.GetProperties().SetUniquePropertyValue("R", 0.25);
    concrete.GetProperties().SetUniquePropertyValue("emissivity1", 0.85);
    StoreUserData(Host::BuildingMaterialAttribute, m_sample.concrete, concrete);
    // Place and margin differ between the two composites, so values taken from the wrong one are
    // noticed.
    StoreCompositeConditions(m_sample.wallComposite, "Praha", 0.05);
    StoreCompositeConditions(m_sample.slabComposite, "Brno", 0.1);
    // Cleared last, so that the record a test reads holds only what happened after the sample was
    // ready.
    Host().Record().Clear();
}

void ExportFixture::InstallThermiq(bool installed)
{
    // The file is removed in both cases, and the error code keeps an absent file from throwing.
    // For false that is the whole work; for true a new file follows.
    std::error_code ignored;
    std::filesystem::remove(RegistryFile(), ignored);
    if (installed)
        std::ofstream(RegistryFile()) << "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Thermiq]\n"
                                         "DisplayName=Thermiq\nInstallLocation=/opt/thermiq\n";
}

GSErrCode ExportFixture::Menu(Int16 menuResId)
{
    // The item number is 1 for every menu, so this reaches the first command of a menu only.
    const Host::MenuParams params{menuResId, 1};
    return ToolsMenus::CrashGuardedMenuCommandHandler(&params);
}

std::vector<std::string> ExportFixture::Reports() const
{
    std::vector<std::string> reports;
    // Reports shown without a dialog get a suffix, so a plain text comparison also checks whether
    // the person saw a dialog.
    for (const HostRuntime::ReportEntry& entry : m_host->Record().Reports())
        reports.push_back(entry.text + (entry.withDialog ? "" : " (no dialog)"));
    return reports;
}

std::string ExportFixture::ReadBytes(const std::filesystem::path& file)
{
    // Binary mode keeps line ends as they are. A missing file gives an empty string, just like an
    // empty one, so a test that cares must check existence itself.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace korvex::test
