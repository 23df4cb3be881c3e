#pragma once
// A planar face of a 3D shape: its normal, outline and holes, flags and material.
// A new face has the normal (0, 0, 0), flags 0, material -1 (none), an empty outline
// and no holes. Copies are deep. The JSON form writes the flags both as one
// integer and bit by bit; the reader takes only normal, outline and holes.
#include <cstdint>
#include <ostream>
#include <vector>

#include "Elements/AABB.h"
#include "Elements/Path3D.h"
#include "Elements/Point3DKX.h"
#include "Library/DLLExport.h"

class DLLExport Poly3D {
public:
    // The meaning of the flag bits; other bits are carried and written unchanged.
    static constexpr int32_t kInvisible = 1;
    static constexpr int32_t kCurved = 2;
    static constexpr int32_t kConcave = 4;
    static constexpr int32_t kHolesConcave = 8;

    Poly3D() = default;
    Poly3D(const Poly3D&) = default;
    Poly3D(Poly3D&&) = default;
    Poly3D& operator=(const Poly3D&) = default;
    Poly3D& operator=(Poly3D&&) = default;
    virtual ~Poly3D() = default;

    // A text picture of the face: the normal, the outline points and every hole's
    // points, each line led by prefix (and two or four further blanks), numbers in
    // the stream's own formatting.
    virtual void Dump(std::ostream& stream, const char* prefix) const;
    // The outline's box, always computed afresh.
    virtual AABB GetAABB();
    // "normal", "outline" (null without points), "holes" (only with holes; a hole
    // without points is a null element), "flags", "is_concave", "is_curved",
    // "is_holes_concave", "is_invisible" and "material" (only when 0 or more).
    virtual void ToJson(Json::Value& out) const;
    // Reads "normal" over the current normal, replaces the outline by "outline" and
    // the holes by "holes" (absent members give none); flags and material stay.
    virtual void FromJson(const Json::Value& in);

    Point3DKX normal;
    int32_t flags = 0;
    // Negative means none.
    int32_t material = -1;
    Path3D outline;
    std::vector<Path3D> holes;
};
