#pragma once
// The converter's fixed tolerances and the small vector arithmetic on Point3DKX
// that the shape kernel and the conversion share. Internal to the library.
#include <cmath>

#include "Elements/Point3DKX.h"

namespace Thermal {

// Positions, lengths and unit-vector components.
constexpr double kT1 = 0.00001;
// Angles in radians (degrees in the scene test); also a plane distance when loose
// edges are chained into loops.
constexpr double kT2 = 0.001;
// Distance within which an edge counts as lying on another edge's line.
constexpr double kLineDistance = 0.01;
// Box corners are kept in ten-thousandths of the length unit.
constexpr double kFixedScale = 10000.0;

inline Point3DKX operator+(const Point3DKX& a, const Point3DKX& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Point3DKX operator-(const Point3DKX& a, const Point3DKX& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Point3DKX operator*(const Point3DKX& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(const Point3DKX& a, const Point3DKX& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Point3DKX Cross(const Point3DKX& a, const Point3DKX& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Point3DKX& a)
{
    return std::sqrt(Dot(a, a));
}
// The vector scaled to unit length; the zero vector stays as it is.
inline Point3DKX Unit(const Point3DKX& a)
{
    const double length = Length(a);
    return length > 0.0 ? a * (1.0 / length) : a;
}
// Component by axis number: 0 x, 1 y, 2 z.
inline double Component(const Point3DKX& a, int axis)
{
    return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}
inline double& Component(Point3DKX& a, int axis)
{
    return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}
// Equal within T1 on every component.
inline bool SamePoint(const Point3DKX& a, const Point3DKX& b)
{
    return std::fabs(a.x - b.x) <= kT1 && std::fabs(a.y - b.y) <= kT1 && std::fabs(a.z - b.z) <= kT1;
}

} // namespace Thermal
