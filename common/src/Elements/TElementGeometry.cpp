/*
 * Writes an element's geometry as JSON: the normal first, then each shape and material in list
 * order, where the first append creates the array member.
 */
#include "Elements/TElementGeometry.h"

#include <json/value.h>

void TElementGeometry::ToJson(Json::Value& out) const
{
    outside_normal.ToJson(out["outside_normal"]);
    for (const Shape3D& shape : shapes) {
        Json::Value written(Json::objectValue);
        shape.ToJson(written);
        out["shapes"].append(std::move(written));
    }
    for (const MaterialStruct& material : materials) {
        Json::Value written(Json::objectValue);
        material.ToJson(written);
        out["materials"].append(std::move(written));
    }
}
