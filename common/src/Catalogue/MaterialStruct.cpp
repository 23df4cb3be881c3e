/*
 * Turns a surface material into JSON members for the element records. ToJson fills the caller's
 * object: the texture goes in as a nested object, the rendering values directly. The stored
 * integers are divided down to fractions there, while colours go through ColorJson and the type
 * number becomes a word.
 */
#include "Catalogue/MaterialStruct.h"

#include <cmath>
#include <limits>

#include <json/value.h>

namespace {

const char* MaterialTypeText(int32_t type)
{
    static const char* const texts[] = {"general", "simple", "matte", "metal", "plastic", "glass", "glowing", "constant"};
    // The range test comes before the lookup, so a type such as -1 or 8 takes the fallback text
    // and never indexes outside the table.
    return type >= 0 && type < 8 ? texts[type] : "unkwnown";
}

// A colour component from 0 to 1 as an integer from 0 to 255, cut toward zero.
// Values that no integer holds (a NaN, an overflowing scale) give the nearest one,
// 0 for a NaN, instead of an undefined conversion.
int ColorComponent(double component)
{
    const double scaled = std::trunc(component * 255.0);
    // Tested first because each comparison below is false for a NaN, which would then reach the
    // cast.
    if (std::isnan(scaled))
        return 0;
    if (scaled <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (scaled >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    // For example, 0.5 gives 127.5, which was cut to 127.
    return static_cast<int>(scaled);
}

Json::Value ColorJson(const ColorRGB& color)
{
    Json::Value out(Json::objectValue);
    out["r"] = ColorComponent(color.red);
    out["g"] = ColorComponent(color.green);
    out["b"] = ColorComponent(color.blue);
    return out;
}

} // namespace

void MaterialStruct::ToJson(Json::Value& value) const
{
    // With index 0, an "id" that the object already holds stays as it is.
    if (index != 0)
        value["id"] = index;
    Json::Value texture(Json::objectValue);
    texture["x_size"] = textureXSize;
    texture["y_size"] = textureYSize;
    texture["rotation"] = textureRotation;
    texture["name"] = name;
    texture["location"] = textureLocation;
    texture["fill_color_id"] = fillColor;
    texture["fill"] = fillIndex;
    value["texture"] = std::move(texture);

    const ImageAttributes& image = imageAttributes;
    // The divisor is a double to keep the fraction: 45 gives 0.45, where an integer division would
    // give 0.
    value["ambient_reflection"] = image.ambientReflection / 100.0;
    value["diffuse_reflection"] = image.diffuseReflection / 100.0;
    value["emission_attenuation"] = image.emissionAttenuation / 65535.0;
    value["emission_color"] = ColorJson(image.emissionColor);
    value["surface_color"] = ColorJson(image.surfaceColor);
    value["specular_color"] = ColorJson(image.specularColor);
    value["material_type"] = MaterialTypeText(image.type);
    value["shine"] = image.shine / 10000.0;
    value["specular_reflection"] = image.specularReflection / 100.0;
    value["transparency_attenuation"] = image.transparencyAttenuation / 400.0;
    value["transparency"] = image.transparency / 100.0;
}
