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
    using Thermal::operator*;
    const double length = Thermal::Length(normal);
    a = length > 0.0 ? normal * (d / length) : Point3DKX{};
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
