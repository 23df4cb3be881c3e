#pragma once
// The 3D geometry of an element record: the outside normal, the shapes and the
// surface materials that the shapes refer to. It is written, never read back.
#include <vector>

#include "Catalogue/MaterialStruct.h"
#include "Elements/Point3DKX.h"
#include "Elements/Shape3D.h"
#include "Library/DLLExport.h"

struct DLLExport TElementGeometry {
    // "outside_normal" always; "shapes" and "materials" only when there are any.
    void ToJson(Json::Value& out) const;

    Point3DKX outside_normal;
    std::vector<Shape3D> shapes;
    std::vector<MaterialStruct> materials;
};
