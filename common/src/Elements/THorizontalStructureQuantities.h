#pragma once
// The quantities of a slab, roof or shell: volume, perimeter, area, thickness,
// surfaces and layers.
#include "Elements/TCompositeQuantities.h"
#include "Elements/TGrossNet.h"
#include "Library/DLLExport.h"

struct THorizontalStructureQuantities {
    TGrossNet volume;
    double perimeter = 0.0;
    double area = 0.0;
    double thickness = 0.0;
    TGrossNet interior_surface;
    TGrossNet exterior_surface;
    TGrossNet edge_surface;
    // The smallest opening that the host side counts.
    double min_opening_size = 0.0;
    TCompositeQuantities* layers_link = nullptr;
};

class DLLExport THorizontalStructureQuantitiesHolder : public THorizontalStructureQuantities,
                                                       public TCompositeQuantities {
public:
    // "perimeter" and "area" only when above 0.
    void ToJson(Json::Value& out) const override;
};
