/*
 * Fills the parts of the thermal model that come from attributes and the 3D window, not from
 * element geometry. A building material is put together from three reads: the host attribute, its
 * user data and its surface material. Composites supply boundary conditions from XML in their user
 * data, and the cutting planes come from the host's environment. Results are appended to the
 * model's lists, so an index given twice is entered twice. A read that fails skips its item or
 * leaves defaults, and the caller gets no error.
 */
#include "Exports/ThermalAttributes.h"

#include <cmath>

#include <tinyxml.h>

#include "Api/AttributeTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/ExportTypes.h"
#include "Api/HostFunctionList.h"
#include "CatalogueAttributes/AttributeUserData.h"
#include "GS/Blocks.h"
#include "GS/UniString.h"
#include "Library/utils.h"
#include "Thermal/GeometryConvertorInput.h"
#include "UserData/KorvexUserData.h"

namespace {

constexpr double kDefaultEmissivity = 0.9;

// 0xFF000000 plus each channel of the colour scaled to 0..255, truncated.
int32_t MaterialColor(const Host::Color& color)
{
    // Channels have to lie in 0..1, since a larger value would carry into the next channel's bits.
    // Pure red (1, 0, 0) gives 0xFF000000 + 255 * 65536 = 0xFFFF0000; a channel of 0.5 gives 127,
    // from 127.5.
    const auto channel = [](double value) { return static_cast<uint32_t>(value * 255.0); };
    return static_cast<int32_t>(
        0xFF000000u + channel(color.red) * 65536u + channel(color.green) * 256u + channel(color.blue));
}

// The catalogue values kept in the building material's user data; the defaults
// stay when it cannot be read.
void ReadCatalogueValues(const Host::AttributeHeader& header, ThermalMaterial& material)
{
    KorvexUserData data;
    if (GetAttributeUserData(header, data) != NoError)
        return;
    const KorvexXMLProperties properties = data.GetProperties();
    // The second argument applies when the user data can be read but lacks that property: 0.0 for
    // these three values, 0.9 for the two emissivities.
    material.vapour_resistance = properties.GetUniquePropertyValue("VapourResistance", 0.0);
    material.sd = properties.GetUniquePropertyValue("Sd", 0.0);
    material.r = properties.GetUniquePropertyValue("R", 0.0);
    material.emissivity1 = properties.GetUniquePropertyValue("emissivity1", kDefaultEmissivity);
    material.emissivity2 = properties.GetUniquePropertyValue("emissivity2", kDefaultEmissivity);
}

bool ReadSurfaceColor(Int16 surfaceMaterial, int32_t& color)
{
    API_Attribute material{};
    material.header.type = Host::MaterialAttribute;
    material.header.index = surfaceMaterial;
    if (ACAPI_Attribute_Get(&material) != NoError)
        return false;
    color = MaterialColor(material.material.surface);
    return true;
}

void ReadThermalMaterial(int32_t index, GeometryConvertorInput& model)
{
    API_Attribute attribute{};
    GS::UniString name;
    attribute.header.type = Host::BuildingMaterialAttribute;
    attribute.header.index = static_cast<Int16>(index);
    // The header only points to the name, so the string has to outlive the host call that fills
    // it.
    attribute.header.uniName = &name;
    if (ACAPI_Attribute_Get(&attribute) != NoError)
        return;
    ThermalMaterial material;
    material.id = index;
    material.name = name.ToUtf8();
    material.thermal_conductivity = attribute.buildingMaterial.thermalConductivity;
    material.density = attribute.buildingMaterial.density;
    material.heat_capacity = attribute.buildingMaterial.heatCapacity;
    material.embodied_energy = attribute.buildingMaterial.embodiedEnergy;
    // The same header goes on to the user-data read, so the pointer to the local string is taken
    // out of it first.
    attribute.header.uniName = nullptr;
    ReadCatalogueValues(attribute.header, material);
    // This last read decides whether the material is kept: without a colour, the values gathered
    // above are dropped with it.
    if (ReadSurfaceColor(attribute.buildingMaterial.material, material.material_color))
        model.materials.push_back(std::move(material));
}

// The element's child of that name, or an empty element standing in for it.
const TiXmlElement& ChildOrEmpty(const TiXmlElement& parent, const char* name, TiXmlElement& empty)
{
    const TiXmlElement* child = parent.FirstChildElement(name);
    return child != nullptr ? *child : empty;
}

void ReadSandwich(int32_t index, GeometryConvertorInput& model)
{
    ThermalConditions conditions;
    Host::AttributeHeader header;
    header.type = Host::CompositeAttribute;
    header.index = static_cast<Int16>(index);
    KorvexUserData data;
    if (GetAttributeUserData(header, data) == NoError) {
        const TiXmlElement& thermal = data.GetData("ThermalProperties");
        // A model that arrives with thermal properties already set keeps them; composites then add
        // only their conditions.
        if (model.thermal_properties.empty())
            for (const TiXmlAttribute* attribute = thermal.FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
                model.thermal_properties[attribute->Name()] = attribute->Value();
        TiXmlElement interior("InteriorCondition");
        TiXmlElement exterior("ExteriorCondition");
        ReadThermalConditions(ChildOrEmpty(thermal, "InteriorCondition", interior), conditions.internal);
        ReadThermalConditions(ChildOrEmpty(thermal, "ExteriorCondition", exterior), conditions.external);
    }
    // Reached after a failed read as well, so the entries stay in step with the composite indices:
    // the third index of a call gives the third entry it appends.
    model.sandwich_properties.push_back(std::move(conditions));
}

double NumberOf(const char* text)
{
    // TinyXML answers a missing attribute with null, which counts as 0.0 here.
    return text == nullptr ? 0.0 : CUtils::ToDouble(text, false, 0.0);
}

} // namespace

void ReadThermalMaterials(const std::vector<int32_t>& buildingMaterials, GeometryConvertorInput& model)
{
    for (int32_t index : buildingMaterials)
        ReadThermalMaterial(index, model);
}

void ReadSandwichProperties(const std::vector<int32_t>& composites, GeometryConvertorInput& model)
{
    for (int32_t index : composites)
        ReadSandwich(index, model);
}

void ReadThermalConditions(const TiXmlElement& condition, BoundaryConditions& side)
{
    side.safety_rh_margin = NumberOf(condition.Attribute("safetyRhMargin"));
    side.rhsicr = NumberOf(condition.Attribute("Rhsicr"));
    for (const TiXmlElement* row = condition.FirstChildElement(); row != nullptr; row = row->NextSiblingElement()) {
        // The child's element name is the key. A child named "Winter" with an attribute "T" of 5
        // is stored as conditions["Winter"]["T"] = 5. Two children of the same name share one map,
        // where the later value of an attribute replaces the earlier one.
        std::map<std::string, double>& values = side.conditions[row->Value()];
        for (const TiXmlAttribute* attribute = row->FirstAttribute(); attribute != nullptr; attribute = attribute->Next())
            values[attribute->Name()] = NumberOf(attribute->Value());
    }
}

void ReadCuttingPlanes(GeometryConvertorInput& model)
{
    Host::CuttingPlanes planes;
    if (ACAPI_Environment(Host::APIEnv_Get3DCuttingPlanesID, &planes, nullptr, nullptr) != NoError)
        return;
    // Whether cutting is on and whether the list exists are part of the loop condition, so without
    // either the loop ends before its first plane and control still reaches the release below.
    for (Int32 index = 0; planes.isCutPlanes && planes.planes != nullptr && index < planes.count; ++index) {
        const Host::CuttingPlane& plane = (*planes.planes)[index];
        // With all three components zero there is no direction, and therefore no plane to place.
        if (plane.a == 0.0 && plane.b == 0.0 && plane.c == 0.0)
            continue;
        model.cut_planes.emplace_back(plane.a, plane.b, plane.c, plane.d);
    }
    // The plane list lies in the host's handle memory and is released here, also when cutting is
    // off and no plane was taken.
    GS::DisposeHandle(reinterpret_cast<GSHandle>(planes.planes));
}
