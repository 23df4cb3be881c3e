/*
 * Keeps a shape's outside normal in step with its faces and moves the shape to and from JSON. Each
 * operation of the shape calls its Shape3D counterpart first and then handles the members added
 * here, so a new directional member has to be turned in all three coordinate operations. Writing
 * goes through ToJsonP, since ToJson is not overridden and covers the Shape3D members alone.
 */
#include "Thermal/Shape3DP.h"

#include <utility>

#include <json/value.h>

#include "Formats/JsonUtils.h"
#include "Thermal/JsonLists.h"
#include "Thermal/ThermalGeometry.h"

void ShapeLayer::FromJson(const Json::Value& in)
{
    thickness = JsonUtils::GetMemberDoubleValue(in, "thickness", 0.0);
    material_index = JsonUtils::GetMemberIntValue(in, "material_index", 0);
}

void ShapeLayer::ToJson(Json::Value& out) const
{
    out["thickness"] = thickness;
    out["material_index"] = material_index;
}

void BoundaryFace::FromJson(const Json::Value& in)
{
    face_index = JsonUtils::GetMemberIntValue(in, "face_index", 0);
    JsonUtils::ReadMember(in, "is_internal", is_internal);
}

void BoundaryFace::ToJson(Json::Value& out) const
{
    out["face_index"] = face_index;
    out["is_internal"] = is_internal;
}

void Shape3DP::SwapAxes(int first, int second)
{
    Shape3D::SwapAxes(first, second);
    std::swap(Thermal::Component(outside_normal, first), Thermal::Component(outside_normal, second));
}

void Shape3DP::MirrorAxis(int axis)
{
    Shape3D::MirrorAxis(axis);
    // Negating one component mirrors a direction: (0, 1, 0) mirrored on axis 1 becomes (0, -1, 0).
    Thermal::Component(outside_normal, axis) = -Thermal::Component(outside_normal, axis);
}

void Shape3DP::Transform(const double (&m)[3][3])
{
    Shape3D::Transform(m);
    const Point3DKX n = outside_normal;
    // Each new component uses one column of m, so the normal (1, 0, 0) becomes the first row. The
    // length is not restored, so a scaling matrix scales the normal too.
    outside_normal = Point3DKX{n.x * m[0][0] + n.y * m[1][0] + n.z * m[2][0],
        n.x * m[0][1] + n.y * m[1][1] + n.z * m[2][1], n.x * m[0][2] + n.y * m[1][2] + n.z * m[2][2]};
}

void Shape3DP::FromJson(const Json::Value& in)
{
    Shape3D::FromJson(in);
    // Reset first, so that input without the member does not keep an earlier normal.
    outside_normal = Point3DKX{};
    if (!in["outside_normal"].isNull())
        outside_normal.FromJson(in["outside_normal"]);
    // ReadList appends, so reading into a shape that already has layers or boundary faces adds to
    // them.
    Thermal::ReadList(in, "layers", layers);
    Thermal::ReadList(in, "boundary_faces", boundary_faces);
    rotation = JsonUtils::GetMemberDoubleValue(in, "rotation", 0.0);
    JsonUtils::ReadMember(in, "has_conditions", has_conditions);
    JsonUtils::ReadMember(in, "inverted_conditions", inverted_conditions);
    wall_id = JsonUtils::GetMemberIntValue(in, "wall_id", 0);
    conditions_id = JsonUtils::GetMemberIntValue(in, "conditions_id", 0);
}

void Shape3DP::ToJsonP(Json::Value& out) const
{
    Shape3D::ToJson(out);
    outside_normal.ToJson(out["outside_normal"]);
    Thermal::WriteList(layers, "layers", out);
    Thermal::WriteList(boundary_faces, "boundary_faces", out);
    out["rotation"] = rotation;
    out["has_conditions"] = has_conditions;
    out["inverted_conditions"] = inverted_conditions;
    out["wall_id"] = wall_id;
    out["conditions_id"] = conditions_id;
}
