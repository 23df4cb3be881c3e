/*
 * Measures the angle between two vectors of any length.
 */
#include "Etics/FaceTolerances.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Thermal/ThermalGeometry.h"

namespace KorvexBase {

double AngleBetween(const Point3DKX& a, const Point3DKX& b)
{
    const double lengths = Thermal::Length(a) * Thermal::Length(b);
    if (lengths <= 0.0)
        return std::numbers::pi / 2.0;
    // Rounding can push the quotient slightly past 1, where acos would give NaN.
    return std::acos(std::clamp(Thermal::Dot(a, b) / lengths, -1.0, 1.0));
}

} // namespace KorvexBase
