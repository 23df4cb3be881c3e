#pragma once
// A building material as the material database stores it: the material with its
// surface material and surface file.
#include <string>

#include "Catalogue/BuildingMaterialStruct.h"
#include "Catalogue/MaterialStruct.h"

struct BuildingMaterialStructDefinition : public BuildingMaterialStruct {
    MaterialStruct surface;
    std::wstring surfaceFile;
    // Set to false by the database; nothing reads it.
    bool reserved = false;
};
