#pragma once
// The thermal converter's model: what the caller gives (building shapes, materials,
// cut planes, climate properties, condition sets, project name, signer) and what
// the conversion produces (material blocks, outside and inside boundary boxes, one
// report entry per input shape). Its JSON form is the whole contract between the
// converter and the thermal-bridge export, which fills and reads the same records.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Thermal/Block3D.h"
#include "Thermal/Boundary3D.h"
#include "Thermal/CutPlane.h"
#include "Thermal/Shape3DP.h"
#include "Thermal/ShapeReport.h"
#include "Thermal/ThermalConditions.h"
#include "Thermal/ThermalMaterial.h"

class DLLExport GeometryConvertorInput {
public:
    // Appends what the document's lists hold to the lists of the model (each element
    // a default record, then read), takes every member of "thermal_properties" as
    // text, "project_name" ("" when missing) and "signer" (only when present).
    // Members of JSON types that the readers convert directly raise the JSON
    // library's type error.
    void FromJson(const Json::Value& in);
    // Appends "blocks", "outside_boundaries", "inside_boundaries", "report",
    // "shapes", "materials", "cut_planes", "thermal_properties" and
    // "sandwich_properties" to the arrays or objects of out (an empty list writes no
    // member), then sets "project_name" and "signer".
    void ToJson(Json::Value& out) const;
    // The first material with this id, or null.
    const ThermalMaterial* FindMaterial(int32_t id) const;

    std::vector<Shape3DP> shapes;
    std::vector<ThermalMaterial> materials;
    std::vector<CutPlane> cut_planes;
    std::map<std::string, std::string> thermal_properties;
    std::vector<ThermalConditions> sandwich_properties;
    std::string project_name;
    std::string signer = "Korvex";
    std::vector<Block3D> blocks;
    std::vector<Boundary3D> outside_boundaries;
    std::vector<Boundary3D> inside_boundaries;
    std::vector<ShapeReport> report;
};
