/*
 * Writes the layers of a composite element to JSON and gives access to them by index.
 */
#include "Elements/TCompositeQuantities.h"

#include <json/value.h>

#include "Elements/ElementJson.h"

void TCompositeQuantities::ToJson(Json::Value& out) const
{
    for (const TLayerQuantity& layer : layers) {
        Json::Value written(Json::objectValue);
        written["volume"] = layer.volume;
        if (layer.surface != 0.0)
            written["surface"] = layer.surface;
        ElementJson::WriteIdWhenSet(written, "building_material", layer.building_material);
        if (layer.component >= 0)
            written["component"] = layer.component;
        // The first append creates "layers", so an element without layers gets no such member.
        out["layers"].append(std::move(written));
    }
}

TLayerQuantity& TCompositeQuantities::AddLayer()
{
    return layers.emplace_back();
}

TLayerQuantity& TCompositeQuantities::GetLayer(int index)
{
    // A negative index turns into a huge size_t, so at() refuses it too.
    return layers.at(static_cast<size_t>(index));
}
