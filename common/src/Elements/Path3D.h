#pragma once
// A 3D polyline or polygon outline of the element model: its vertices in path
// order, and a bounding box that is computed on request and then kept until the
// caller asks for a fresh one. The JSON form is an array of {"x", "y", "z"}.
// Subclasses may be deleted through a Path3D pointer.
#include <vector>

#include "Elements/AABB.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

class DLLExport Path3D : public std::vector<Point3DKX> {
public:
    using std::vector<Point3DKX>::vector;
    Path3D() = default;
    Path3D(const Path3D&) = default;
    Path3D(Path3D&&) = default;
    Path3D& operator=(const Path3D&) = default;
    Path3D& operator=(Path3D&&) = default;
    virtual ~Path3D() = default;

    // Appends one point object per vertex to the array out, after what it holds; a
    // path without points leaves out untouched (a null stays null).
    virtual void ToJson(Json::Value& out) const;
    // Replaces the vertices by one per element of in, each read over (0, 0, 0) by
    // Point3DKX::FromJson. The kept box is left as it was.
    virtual void FromJson(const Json::Value& in);

    // The box of the vertices: computed afresh when recompute is set or when it has
    // never been computed, else the box kept from the last computation (which no
    // longer follows vertices changed since).
    AABB GetAABB(bool recompute);

private:
    AABB m_box;
};
