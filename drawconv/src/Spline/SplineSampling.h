#pragma once
// The sampling of a spline into a point list, for drawing it as a polyline.
//
// A cubic spline with n control points and n + 4 finite, non-decreasing knots is
// cut into its n - 3 knot spans; a span of zero length gives no points, nor does
// the span before it. Every other span is sampled at c + 1 evenly spaced
// parameters (the point where two spans meet occurs twice), where c is ten times
// its length over the longest span's length, cut to a whole number between 3 and
// 10; a span's length is measured along ten chords. A cubic spline of fewer than
// 4 control points gives no points.
//
// Any other degree, or knots that do not fit, give the control points themselves
// (the control polygon), and the result says so, so that the caller can warn.
#include <cstddef>
#include <vector>

#include "Elements/Point3DKX.h"

struct TSplineSamples {
    std::vector<Point3DKX> points;
    // True when the control polygon stands for the curve.
    bool polygon = false;
};

TSplineSamples SampleSpline(const std::vector<Point3DKX>& controlPoints, const std::vector<double>& knots,
    int degree = 3);

// The degree a knot vector implies for that many control points (knots - points - 1).
int SplineDegreeFromCounts(size_t controlPointCount, size_t knotCount);
