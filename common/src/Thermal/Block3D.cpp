#include "Thermal/Block3D.h"

#include <utility>

#include <json/value.h>

void Block3D::ToJson(Json::Value& out) const
{
    FixedAABB::ToJson(out);
    out["material_name"] = material_name;
    out["lambda"] = lambda;
    out["mju"] = mju;
    out["emissivity1"] = emissivity1;
    out["emissivity2"] = emissivity2;
    out["density"] = density;
    out["sd"] = sd;
    out["r"] = r;
    out["cp"] = cp;
    out["color"] = color;
    out["material_id"] = material_id;
    out["thermal_properties_id"] = thermal_properties_id;
}

void Block3D::FromJson(const Json::Value& in)
{
    FixedAABB::FromJson(in);
    if (in.isMember("material_name"))
        material_name = in["material_name"].asString();
    const std::pair<const char*, double*> reals[] = {{"lambda", &lambda}, {"mju", &mju},
        {"emissivity1", &emissivity1}, {"emissivity2", &emissivity2}, {"density", &density}, {"sd", &sd},
        {"r", &r}, {"cp", &cp}};
    for (const auto& [name, field] : reals) {
        if (in.isMember(name))
            *field = in[name].asDouble();
    }
    const std::pair<const char*, int32_t*> integers[] = {
        {"color", &color}, {"material_id", &material_id}, {"thermal_properties_id", &thermal_properties_id}};
    for (const auto& [name, field] : integers) {
        if (in.isMember(name))
            *field = in[name].asInt();
    }
}
