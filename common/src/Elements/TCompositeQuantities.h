#pragma once
// The per-layer quantities of an element with a composite structure: the common
// part of every quantities holder but the zone's.
#include <vector>

#include "Elements/IJsonSerializable.h"
#include "Elements/TLayerQuantity.h"
#include "Library/DLLExport.h"

class DLLExport TCompositeQuantities : public IJsonSerializable {
public:
    // "layers", only when there are any: "volume" always, "surface" when not 0,
    // "building_material" when set and "component" when 0 or more.
    void ToJson(Json::Value& out) const override;

    // Appends a layer with every field 0 and returns it.
    TLayerQuantity& AddLayer();
    // The layer at an index below GetLayersCount (checked: std::out_of_range).
    TLayerQuantity& GetLayer(int index);
    int GetLayersCount() const { return static_cast<int>(layers.size()); }
    bool HasLayers() const { return !layers.empty(); }

    std::vector<TLayerQuantity> layers;
};
