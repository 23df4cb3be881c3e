#pragma once
// A composite structure as the material database stores it: the composite with the
// building material of every layer.
#include <vector>

#include "Catalogue/BuildingMaterialStructDefinition.h"
#include "Catalogue/CompositeStruct.h"

struct CompositeStructDefinition : public CompositeStruct {
    // One per layer, in layer order.
    std::vector<BuildingMaterialStructDefinition> layerMaterials;
};
