#pragma once
// The thermal data of a composite structure.
#include <map>
#include <string>

#include "Catalogue/BoundaryCondition.h"

struct ThermalPropertiesStruct {
    // The attributes of the catalogue's "ThermalProperties" element, name (UTF-8) to value.
    std::map<std::string, std::wstring> attributes;
    BoundaryCondition interior;
    BoundaryCondition exterior;
};
