#pragma once
// The external thermal insulation composite system data of a composite structure.
#include <cstdint>
#include <string>
#include <vector>

#include "Catalogue/SandwichAnchor.h"

struct EticsStruct {
    std::wstring usageCategory;
    std::wstring insulationType;
    std::wstring montageType;
    double panelWidth = 0.0;
    double panelHeight = 0.0;
    std::vector<SandwichAnchor> anchors;
    // The index of the chosen anchor.
    int32_t selectedAnchor = 0;
};
