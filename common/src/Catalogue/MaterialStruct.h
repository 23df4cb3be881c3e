#pragma once
// A surface material of the catalogue or of the material database, and its JSON
// form in the element records. Members marked 16-bit always hold a 16-bit value,
// sign-extended. Strings are UTF-8.
#include <cstdint>
#include <string>

#include "Catalogue/CatalogueValues.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

struct DLLExport MaterialStruct {
    // Rendering values; reflections and transparency in hundredths, shine in
    // ten-thousandths, transparency attenuation in four-hundredths, emission
    // attenuation in 65535ths. Every integer is 16-bit.
    struct ImageAttributes {
        // 0 general, 1 simple, 2 matte, 3 metal, 4 plastic, 5 glass, 6 glowing, 7 constant.
        int32_t type = 0;
        ColorRGB surfaceColor;
        int32_t ambientReflection = 0;
        int32_t diffuseReflection = 0;
        int32_t specularReflection = 0;
        int32_t transparency = 0;
        int32_t shine = 0;
        int32_t transparencyAttenuation = 0;
        int32_t emissionAttenuation = 0;
        ColorRGB specularColor;
        ColorRGB emissionColor;
    };

    // Writes "id" (only when the index is not 0), "texture" and the rendering values
    // into the object value, overwriting members of those names; its other members
    // stay. Colour components are written as integers from 0 to 255.
    void ToJson(Json::Value& value) const;

    int16_t index = 0;
    std::string category;
    int16_t fillIndex = 0;
    int32_t textureStatus = 0; // 16-bit
    int32_t fillColor = 0; // 16-bit
    double textureXSize = 0.0;
    double textureYSize = 0.0;
    double textureRotation = 0.0;
    ImageAttributes imageAttributes;
    // Also the texture's name in JSON.
    std::string name;
    // In the database: the texture name.
    std::string textureLocation;
};
