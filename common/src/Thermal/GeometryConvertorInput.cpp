/*
 * Carries the converter's model from JSON into its records and back, and finds materials by id
 * during the conversion. Reading adds to what the model already holds, so a fresh model is needed
 * for an independent request. Writing likewise adds to the lists of the target document.
 */
#include "Thermal/GeometryConvertorInput.h"

#include <json/value.h>

#include "Thermal/JsonLists.h"

void GeometryConvertorInput::FromJson(const Json::Value& in)
{
    Thermal::ReadList(in, "shapes", shapes);
    Thermal::ReadList(in, "materials", materials);
    Thermal::ReadList(in, "cut_planes", cut_planes);
    Thermal::ReadList(in, "sandwich_properties", sandwich_properties);
    Thermal::ReadList(in, "blocks", blocks);
    Thermal::ReadList(in, "outside_boundaries", outside_boundaries);
    Thermal::ReadList(in, "inside_boundaries", inside_boundaries);
    Thermal::ReadList(in, "report", report);
    const Json::Value& properties = in["thermal_properties"];
    if (properties.isObject()) {
        // Unlike the lists, which grow, a key read again replaces its earlier value, and keys
        // absent from the document stay.
        for (const std::string& key : properties.getMemberNames())
            thermal_properties[key] = properties[key].asString();
    }
    project_name = in.isMember("project_name") ? in["project_name"].asString() : std::string();
    if (in.isMember("signer"))
        signer = in["signer"].asString();
}

void GeometryConvertorInput::ToJson(Json::Value& out) const
{
    Thermal::WriteList(blocks, "blocks", out);
    Thermal::WriteList(outside_boundaries, "outside_boundaries", out);
    Thermal::WriteList(inside_boundaries, "inside_boundaries", out);
    Thermal::WriteList(report, "report", out);
    Thermal::WriteList(shapes, "shapes", out, [](const Shape3DP& shape, Json::Value& written) { shape.ToJsonP(written); });
    Thermal::WriteList(materials, "materials", out);
    Thermal::WriteList(cut_planes, "cut_planes", out);
    for (const auto& [key, value] : thermal_properties)
        out["thermal_properties"][key] = value;
    Thermal::WriteList(sandwich_properties, "sandwich_properties", out);
    out["project_name"] = project_name;
    out["signer"] = signer;
}

// Searches in list order. The pointer leads into the materials list, so it is valid only while
// that list is not changed.
const ThermalMaterial* GeometryConvertorInput::FindMaterial(int32_t id) const
{
    for (const ThermalMaterial& material : materials) {
        if (material.id == id)
            return &material;
    }
    return nullptr;
}
