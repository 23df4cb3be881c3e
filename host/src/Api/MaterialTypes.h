#pragma once
// A surface material as the host renders it: its attribute index, kind, the
// rendering values the host keeps as 16-bit numbers in its own units, its colours,
// fill, texture and name.
#include "Api/AttributeTypes.h"
#include "GS/GSTypes.h"

namespace Host {

struct SurfaceMaterial {
    Int16 index = 0;
    // 0 general, 1 simple, 2 matte, 3 metal, 4 plastic, 5 glass, 6 glowing, 7 constant.
    Int32 type = 0;
    // Reflections and transparency in hundredths, shine in ten-thousandths,
    // transparency attenuation in four-hundredths, emission attenuation in 65535ths.
    Int16 ambientReflection = 0;
    Int16 diffuseReflection = 0;
    Int16 specularReflection = 0;
    Int16 transparency = 0;
    Int16 shine = 0;
    Int16 transparencyAttenuation = 0;
    Int16 emissionAttenuation = 0;
    Color surfaceColor;
    Color specularColor;
    Color emissionColor;
    Int16 fill = 0;
    Int16 fillPen = 0;
    Int16 textureStatus = 0;
    double textureSizeX = 0.0;
    double textureSizeY = 0.0;
    double textureRotation = 0.0;
    char16_t name[256] = {};
    // The texture's picture file; empty when the host gives none.
    char16_t texturePath[512] = {};
};

} // namespace Host
