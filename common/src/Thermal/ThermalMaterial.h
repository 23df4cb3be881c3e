#pragma once
// A material of the thermal model, matched by its id from the shapes' layers.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}

struct DLLExport ThermalMaterial {
    // Numbers are read leniently (numeric texts with a decimal comma too), each with
    // the field's current value as the fallback; "name" as text, "" when missing.
    void FromJson(const Json::Value& in);
    void ToJson(Json::Value& out) const;
    // The JSON name of the first real member that is not a finite number
    // (not a number, or infinite); null when all are finite.
    const char* FirstNonFiniteValue() const;

    int32_t id = 0;
    std::string name;
    double thermal_conductivity = 0.0;
    double density = 0.0;
    double heat_capacity = 0.0;
    double embodied_energy = 0.0;
    double vapour_resistance = 0.0;
    double sd = 0.0;
    double r = 0.0;
    double emissivity1 = 0.9;
    double emissivity2 = 0.9;
    // 0xRRGGBB.
    int32_t material_color = 0;
};
