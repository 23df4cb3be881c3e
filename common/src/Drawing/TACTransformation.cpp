/*
 * Composes affine transformations and maps points through them.
 */
#include "Drawing/TACTransformation.h"

TACTransformation& TACTransformation::operator*=(const TACTransformation& b)
{
    const TACTransformation a = *this;
    m00 = a.m00 * b.m00 + a.m01 * b.m10;
    m10 = a.m10 * b.m00 + a.m11 * b.m10;
    m01 = a.m00 * b.m01 + a.m01 * b.m11;
    m11 = a.m10 * b.m01 + a.m11 * b.m11;
    // The shift of b passes through a's linear part: scaling by 2 after shifting by 3 shifts by 6.
    tx = a.m00 * b.tx + a.m01 * b.ty + a.tx;
    ty = a.m10 * b.tx + a.m11 * b.ty + a.ty;
    return *this;
}

void TACTransformation::Apply(double& x, double& y) const
{
    // Held back because y still needs the old x.
    const double mappedX = m00 * x + m01 * y + tx;
    y = m10 * x + m11 * y + ty;
    x = mappedX;
}

TACTransformation operator*(TACTransformation a, const TACTransformation& b)
{
    return a *= b;
}
