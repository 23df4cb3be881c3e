#include "Thermal/CutPlane.h"

#include <json/value.h>

#include "Thermal/ThermalGeometry.h"

CutPlane::CutPlane(const Point3DKX& point, const Point3DKX& direction)
    : a(point)
    , normal(Thermal::Unit(direction))
{
}

CutPlane::CutPlane(double nx, double ny, double nz, double d)
    : normal{nx, ny, nz}
{
    // The plane's point nearest the origin: n d / |n|^2 lies on the plane for any
    // length of n (n d / |n| does only for a unit normal).
    using Thermal::operator*;
    const double squared = nx * nx + ny * ny + nz * nz;
    a = squared > 0.0 ? normal * (d / squared) : Point3DKX{};
}

void CutPlane::FromJson(const Json::Value& in)
{
    a.FromJson(in["a"]);
    normal.FromJson(in["normal"]);
}

void CutPlane::ToJson(Json::Value& out) const
{
    a.ToJson(out["a"]);
    normal.ToJson(out["normal"]);
}
