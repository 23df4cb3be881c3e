/*
 * Moves a block's box and material data to and from JSON and checks its reals for NaN and
 * infinity. Reading and checking share the Reals table, while ToJson lists the members itself, so
 * a new real must be added in both places.
 */
#include "Thermal/Block3D.h"

#include <array>
#include <cmath>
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

namespace {

// The material reals of a block by their JSON names.
template <typename Block>
auto Reals(Block& block)
{
    using Field = decltype(&block.lambda);
    // For a const block the pointers are to const double, so one table serves FromJson and
    // FirstNonFiniteValue.
    return std::array<std::pair<const char*, Field>, 8> {{{"lambda", &block.lambda}, {"mju", &block.mju},
        {"emissivity1", &block.emissivity1}, {"emissivity2", &block.emissivity2}, {"density", &block.density},
        {"sd", &block.sd}, {"r", &block.r}, {"cp", &block.cp}}};
}

} // namespace

void Block3D::FromJson(const Json::Value& in)
{
    FixedAABB::FromJson(in);
    if (in.isMember("material_name"))
        material_name = in["material_name"].asString();
    for (const auto& [name, field] : Reals(*this)) {
        // An absent member keeps its present value, so a reused block is not reset.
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

const char* Block3D::FirstNonFiniteValue() const
{
    for (const auto& [name, field] : Reals(*this)) {
        // Table order decides: with mju and cp both infinite, "mju" is returned.
        if (!std::isfinite(*field))
            return name;
    }
    return nullptr;
}
