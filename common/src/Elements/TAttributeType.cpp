/*
 * Translates attribute kinds into their names and back through a single table.
 */
#include "Elements/TAttributeType.h"

#include "Elements/TypeNames.h"

namespace {

// A name's position is its enum value, from "unknown" at 0 to "design_option_set" at 20, so names
// must keep the enum's order.
constexpr TypeNames<21> kNames({"unknown", "pen", "layer", "line", "fill", "sandwich", "surface_material", "city",
    "layer_combination", "zone_category", "font", "profile", "pen_table", "dimension_preference", "building_material",
    "texture", "story", "object", "design_option", "design_option_combination", "design_option_set"});

} // namespace

const char* AttributeTypeToString(TAttributeType type)
{
    return kNames.ToString(type);
}

TAttributeType AttributeTypeFromString(const std::string& name)
{
    return static_cast<TAttributeType>(kNames.FromString(name));
}
