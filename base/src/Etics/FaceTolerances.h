#pragma once
// When two faces count as coincident or parallel: model distances and angles
// (radians) within these tolerances are equal.
#include "Elements/Point3DKX.h"

namespace KorvexBase {

constexpr double kFaceDistance = 1e-5;
constexpr double kFaceAngle = 0.001;

// The angle between two vectors, 0 to π (π/2 when either is zero).
double AngleBetween(const Point3DKX& a, const Point3DKX& b);

} // namespace KorvexBase
