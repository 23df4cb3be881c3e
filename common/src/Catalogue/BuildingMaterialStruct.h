#pragma once
// A building material of the catalogue or of the material database. Members marked
// 16-bit always hold a 16-bit value, sign-extended. Strings are UTF-8.
#include <cstdint>
#include <string>
#include <utility>

#include "Catalogue/CatalogueValues.h"
#include "Catalogue/KXFreeAttributeHolder.h"

struct BuildingMaterialStruct : public KXFreeAttributeHolder {
    void SetName(std::string text) { name = std::move(text); }
    void SetDescription(std::string text) { description = std::move(text); }

    std::string name = "BuildMaterial";
    std::string category;
    std::string description;
    std::string manufacturer;
    // In the database: the row id.
    int32_t index = 1;
    // The index of a material that this one replaces.
    int32_t replaceId = 0;
    int32_t flags = 0; // 16-bit
    int32_t id = 1; // 16-bit
    std::string korvexId;
    std::string version;
    int32_t connPriority = 0; // 16-bit
    int32_t cutFillPen = 0; // 16-bit
    int32_t cutFillPenLineType = 1;
    double cutFillPenLineThickness = 0.25;
    ColorRGB cutFillPenColor;
    int16_t cutFill = 0;
    int32_t cutFillBackgroundPen = 0; // 16-bit
    // The index of the material's surface material.
    int16_t cutMaterial = 0;
    std::string cutFillOrientation;
    double thermalConductivity = 0.0;
    double density = 0.0;
    double heatCapacity = 0.0;
    double embodiedEnergy = 0.0;
    double embodiedCarbon = 0.0;
    int32_t showUncutLines = 0;
    int32_t collisionDetection = 1;
    // Set only by the database.
    int32_t allplanCutFillType = 0;
    int32_t allplanCutFillPattern = 0;
    int32_t allplanCutFillStyle = 0;
    // Set by the database when a material of that name is stored already.
    mutable bool stored = false;
};
