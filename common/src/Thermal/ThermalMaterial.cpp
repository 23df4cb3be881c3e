/*
 * Reads, writes and checks a thermal material. The real-valued members are listed once, in
 * ForEachReal, and the three methods pass it a lambda for their own task, so that they agree on
 * the JSON names and the order.
 */
#include "Thermal/ThermalMaterial.h"

#include <cmath>
#include <utility>

#include <json/value.h>

#include "Formats/JsonUtils.h"

namespace {

// Material is deduced as const or non-const, so the same list serves for assigning and for
// reading. A new real member belongs here to be read, written and checked.
template <typename Material, typename Visit>
void ForEachReal(Material& material, Visit visit)
{
    visit("thermal_conductivity", material.thermal_conductivity);
    visit("density", material.density);
    visit("heat_capacity", material.heat_capacity);
    visit("embodied_energy", material.embodied_energy);
    visit("vapour_resistance", material.vapour_resistance);
    visit("sd", material.sd);
    visit("r", material.r);
    visit("emissivity1", material.emissivity1);
    visit("emissivity2", material.emissivity2);
}

} // namespace

void ThermalMaterial::FromJson(const Json::Value& in)
{
    id = JsonUtils::GetMemberIntValue(in, "id", id);
    // Unlike the numbers, a missing name does not keep the current value.
    name = in.isObject() && in.isMember("name") ? in["name"].asString() : std::string();
    ForEachReal(*this, [&](const char* key, double& field) { field = JsonUtils::GetMemberDoubleValue(in, key, field); });
    material_color = JsonUtils::GetMemberIntValue(in, "material_color", material_color);
}

const char* ThermalMaterial::FirstNonFiniteValue() const
{
    const char* found = nullptr;
    ForEachReal(*this, [&](const char* key, const double& field) {
        // The visit cannot be stopped early, so the null test keeps the first hit from being
        // overwritten.
        if (found == nullptr && !std::isfinite(field))
            found = key;
    });
    return found;
}

void ThermalMaterial::ToJson(Json::Value& out) const
{
    out["id"] = id;
    out["name"] = name;
    ForEachReal(*this, [&](const char* key, const double& field) { out[key] = field; });
    out["material_color"] = material_color;
}
