#pragma once
// A 2D affine transformation of the drawing model: (x, y) maps to
// (m00 x + m01 y + tx, m10 x + m11 y + ty); z is never transformed. Composing A with
// B (A *= B) gives A x B, which applies B first and then A.
#include "Library/DLLExport.h"

struct DLLExport TACTransformation {
    double m00 = 1.0;
    double m10 = 0.0;
    double m01 = 0.0;
    double m11 = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    // Replaces this transformation by this x other.
    TACTransformation& operator*=(const TACTransformation& other);
    // Maps the point in place.
    void Apply(double& x, double& y) const;
};

// a x b: applies b first, then a.
DLLExport TACTransformation operator*(TACTransformation a, const TACTransformation& b);
