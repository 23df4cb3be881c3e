#pragma once
// One homogeneous block of material of the thermal model: its box and the material
// data the thermal-bridge program needs. A new block has the empty box, no
// material (id -1) and emissivities 0.9.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"
#include "Thermal/FixedAABB.h"

class DLLExport Block3D : public FixedAABB {
public:
    // The box, then every material member.
    void ToJson(Json::Value& out) const override;
    // The box as FixedAABB::FromJson reads it, then each material member that is
    // present, converted directly (a member of another JSON type raises the JSON
    // library's type error).
    void FromJson(const Json::Value& in) override;
    // The JSON name of the first material real that is not a finite number; null
    // when all are finite.
    const char* FirstNonFiniteValue() const;

    std::string material_name;
    double lambda = 0.0;
    double mju = 0.0;
    double emissivity1 = 0.9;
    double emissivity2 = 0.9;
    double density = 0.0;
    double sd = 0.0;
    double r = 0.0;
    double cp = 0.0;
    // 0xRRGGBB.
    int32_t color = 0;
    // Id of the ThermalMaterial; -1 for none.
    int32_t material_id = -1;
    int32_t thermal_properties_id = 0;
};
