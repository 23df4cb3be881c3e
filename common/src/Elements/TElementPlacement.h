#pragma once
// The relations of an element's placement to other elements: the common part of the
// placement holders of walls, slabs, roofs, shells, beams, columns, objects and
// lamps. The relations are written, never read back.
#include <vector>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TPlacementRelation.h"
#include "Library/DLLExport.h"

class DLLExport TElementPlacement : public IJsonDeSerializable {
public:
    // "relations", only when there are any: {"type" (text), "id"} each.
    void ToJson(Json::Value& out) const override;
    // Reads nothing.
    void FromJson(const Json::Value& in) override;

    std::vector<TPlacementRelation> relations;
};
