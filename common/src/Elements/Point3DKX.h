#pragma once
// A 3D point or vector of the element model: three doubles x, y and z, in this
// order. Its JSON form is {"x", "y", "z"}.
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

struct DLLExport Point3DKX {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // Sets "x", "y" and "z" of out; its other members stay.
    void ToJson(Json::Value& out) const;
    // Every member whose name begins with "x", "y" or "z" sets that coordinate
    // (a later member overwrites an earlier one); coordinates without a member keep
    // their value. A value that is not an object or null, or a coordinate that is
    // not a number, raises the JSON library's error.
    void FromJson(const Json::Value& in);
};
