#pragma once
// A plane that cuts the building shapes: what lies in front of it (where
// (p - a) . normal > 0) is cut away. JSON form {"a": {...}, "normal": {...}}.
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

struct DLLExport CutPlane {
    CutPlane() = default;
    // The point as given, the normal scaled to unit length.
    CutPlane(const Point3DKX& point, const Point3DKX& direction);
    // The plane coefficients nx x + ny y + nz z = d as the export has them: the normal
    // (nx, ny, nz) as given, the point normal * d / |normal|^2 (the plane's point
    // nearest the origin); a zero normal gives the origin.
    CutPlane(double nx, double ny, double nz, double d);

    // "a" and "normal" by the point reader; the normal is kept as read.
    void FromJson(const Json::Value& in);
    void ToJson(Json::Value& out) const;

    Point3DKX a;
    Point3DKX normal;
};
