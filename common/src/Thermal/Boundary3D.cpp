/*
 * Stores a flat boundary box as JSON and classifies it against a plane or a block; both tests take
 * their plane axis from PlaneAxis, which compares the integer corners exactly.
 */
#include "Thermal/Boundary3D.h"

#include <cmath>

#include <json/value.h>

#include "Thermal/ThermalGeometry.h"

void Boundary3D::ToJson(Json::Value& out) const
{
    FixedAABB::ToJson(out);
    out["material"] = material;
}

void Boundary3D::FromJson(const Json::Value& in)
{
    FixedAABB::FromJson(in);
    if (in.isMember("material"))
        material = in["material"].asInt();
}

int Boundary3D::PlaneAxis() const
{
    if (min[0] == max[0])
        return 1;
    return min[1] == max[1] ? 2 : 3;
}

bool Boundary3D::LiesInPlane(const Point3DKX& a, const Point3DKX& normal) const
{
    using namespace Thermal;
    Point3DKX axis;
    Component(axis, PlaneIndex()) = 1.0;
    // A unit normal along the axis gives 2 and one against it gives 0, so both directions pass.
    const double sum = Length(axis + normal);
    if (!(sum < kT1 || sum > 2.0 - kT1))
        return false;
    const Point3DKX corner{static_cast<double>(min[0]), static_cast<double>(min[1]), static_cast<double>(min[2])};
    return std::fabs(Dot(normal, corner) - Dot(normal, a)) / Length(normal) < 1.0;
}

int Boundary3D::Overlaps(const FixedAABB& block) const
{
    const int k = PlaneIndex();
    const int64_t c = min[k];
    if (c < block.min[k] || c > block.max[k])
        return 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis != k && (min[axis] < block.min[axis] || block.max[axis] < max[axis]))
            return 0;
    }
    // The values can be added up over blocks: a face shared by two blocks gives 1 + 1, as much as
    // lying inside one.
    return c == block.min[k] || c == block.max[k] ? 1 : 2;
}
