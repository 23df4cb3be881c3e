#pragma once
// A 3D body of the element model: its faces, edges, flags, colour and material,
// with three in-place operations that bring a shape into another frame (swap two
// axes, mirror one axis, multiply by a 3x3 matrix). The operations change the faces
// only: edges and the faces' kept boxes stay as they are. Axes are numbered 0 (x),
// 1 (y) and 2 (z); any other number is refused with KXError before anything
// changes. Subclasses may be deleted through a Shape3D pointer.
#include <cstdint>
#include <vector>

#include "Elements/Point3DKX.h"
#include "Elements/Poly3D.h"
#include "Library/DLLExport.h"

// One edge of a shape; a negative colour means none.
struct TShapeEdge {
    Point3DKX beg;
    Point3DKX end;
    int32_t color = -1;
};

class DLLExport Shape3D {
public:
    // The meaning of the flag bits.
    static constexpr int32_t kCurved = 1;
    static constexpr int32_t kOpened = 2;

    Shape3D() = default;
    Shape3D(const Shape3D&) = default;
    Shape3D(Shape3D&&) = default;
    Shape3D& operator=(const Shape3D&) = default;
    Shape3D& operator=(Shape3D&&) = default;
    virtual ~Shape3D() = default;

    // Exchanges two coordinates of every face's normal, outline and hole points.
    virtual void SwapAxes(int first, int second);
    // Negates one coordinate of every face's normal, outline and hole points (0.0
    // becomes -0.0).
    virtual void MirrorAxis(int axis);
    // Multiplies every outline and hole point and every normal, as a row vector, by
    // the matrix stored row by row: x' = x m[0][0] + y m[1][0] + z m[2][0] and so on.
    // Normals are not renormalised.
    virtual void Transform(const double (&matrix)[3][3]);
    // "faces" and "edges" (each only when there are any), "flags", "is_curved",
    // "is_opened", "color" (only when above 0) and "material" (only when 0 or more);
    // an edge writes its "color" when it is 0 or more.
    virtual void ToJson(Json::Value& out) const;
    // Appends one new face per element of "faces"; nothing else is read.
    virtual void FromJson(const Json::Value& in);

    std::vector<Poly3D> faces;
    std::vector<TShapeEdge> edges;
    int32_t flags = 0;
    int32_t color = 0;
    // Negative means none.
    int32_t material = -1;

private:
    template <typename Change>
    void ForEachFacePoint(Change change);
};
