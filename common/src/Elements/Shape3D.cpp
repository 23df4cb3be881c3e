/*
 * Changes the faces of a shape in place and carries the shape to and from JSON. Swapping,
 * mirroring and transforming share one walk over the points and differ only in the small function
 * they hand to it.
 */
#include "Elements/Shape3D.h"

#include <utility>

#include <json/value.h>

#include "Diagnostics/exceptions.h"

namespace {

// Returns a reference, so callers can swap or negate the coordinate in place. Any axis but 0 and 1
// yields z, hence RequireAxis has to run before it.
double& Coordinate(Point3DKX& point, int axis)
{
    return axis == 0 ? point.x : axis == 1 ? point.y : point.z;
}

void RequireAxis(int axis)
{
    if (axis < 0 || axis > 2)
        throw KXError("Invalid axis");
}

} // namespace

// Hands every outline point, hole point and normal to change by reference, each exactly once; a
// second visit would undo a mirroring or a swap.
template <typename Change>
void Shape3D::ForEachFacePoint(Change change)
{
    for (Poly3D& face : faces) {
        for (Point3DKX& point : face.outline)
            change(point);
        for (Path3D& hole : face.holes) {
            for (Point3DKX& point : hole)
                change(point);
        }
        change(face.normal);
    }
}

void Shape3D::SwapAxes(int first, int second)
{
    RequireAxis(first);
    RequireAxis(second);
    // With axes 0 and 2 the point (1, 2, 3) becomes (3, 2, 1); two equal axes leave it unchanged.
    ForEachFacePoint([&](Point3DKX& point) { std::swap(Coordinate(point, first), Coordinate(point, second)); });
}

void Shape3D::MirrorAxis(int axis)
{
    RequireAxis(axis);
    ForEachFacePoint([&](Point3DKX& point) { Coordinate(point, axis) = -Coordinate(point, axis); });
}

void Shape3D::Transform(const double (&m)[3][3])
{
    ForEachFacePoint([&](Point3DKX& p) {
        // The new point is complete before it is assigned, because all three results need the old
        // x, y and z. The point (1, 0, 0) becomes the first row of m.
        p = Point3DKX{p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]};
    });
}

void Shape3D::ToJson(Json::Value& out) const
{
    for (const Poly3D& face : faces) {
        Json::Value written(Json::objectValue);
        face.ToJson(written);
        out["faces"].append(std::move(written));
    }
    for (const TShapeEdge& edge : edges) {
        Json::Value written(Json::objectValue);
        edge.beg.ToJson(written["beg"]);
        edge.end.ToJson(written["end"]);
        if (edge.color >= 0)
            written["color"] = edge.color;
        out["edges"].append(std::move(written));
    }
    out["flags"] = flags;
    out["is_curved"] = (flags & kCurved) != 0;
    out["is_opened"] = (flags & kOpened) != 0;
    if (color > 0)
        out["color"] = color;
    if (material >= 0)
        out["material"] = material;
}

void Shape3D::FromJson(const Json::Value& in)
{
    for (const Json::Value& element : in["faces"]) {
        faces.emplace_back();
        faces.back().FromJson(element);
    }
}
