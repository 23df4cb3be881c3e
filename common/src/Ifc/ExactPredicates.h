#pragma once
// Exact plane predicates on integer points whose coordinates lie in
// [0, kMaxCoordinate]: the orientation of three points and the in-circle test of a
// fourth against a counter-clockwise triangle. The orientation is computed in 128
// bits; the in-circle test tries a double-precision evaluation with a proven error
// bound first and falls back to 256-bit integers when the bound cannot decide, so
// both answers are always the exact sign. Internal to the library.
#include <cstdint>

namespace Terrain {

struct GridPoint {
    int64_t x = 0;
    int64_t y = 0;
};

// Coordinates up to 2^50 keep every intermediate of the in-circle determinant within
// 256 bits and every coordinate difference exact in a double.
constexpr int64_t kMaxCoordinate = int64_t(1) << 50;

// +1 when c lies left of the line a→b (a, b, c counter-clockwise), -1 when right, 0
// when the three are collinear.
int Orientation(const GridPoint& a, const GridPoint& b, const GridPoint& c);

// For a counter-clockwise triangle a, b, c: +1 when d lies strictly inside its
// circumcircle, -1 when strictly outside, 0 when on it.
int InCircle(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d);

// True when c lies strictly between a and b on the line through them (the three
// being collinear).
bool StrictlyBetween(const GridPoint& a, const GridPoint& b, const GridPoint& c);

} // namespace Terrain
