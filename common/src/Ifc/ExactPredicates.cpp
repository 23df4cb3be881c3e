/*
 * Answers sign questions about integer grid points: on which side of a line a point lies, whether
 * it is inside a circle, and whether it falls between two others. Orientation and StrictlyBetween
 * work directly in 128 bits. InCircle first moves d to the origin, then asks InCircleEstimate, and
 * only when that returns 0 sums three Multiply results in an Int256 and reads its sign. Nothing is
 * stored between calls, so the functions can run in several threads at once.
 */
#include "Ifc/ExactPredicates.h"

#include <cmath>

namespace Terrain {
namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

// A signed 256-bit integer in two's complement, least significant limb first: just
// enough arithmetic to add three products of 128-bit numbers and read the sign.
struct Int256 {
    uint64_t limb[4] = {0, 0, 0, 0};

    Int256& operator+=(const Int256& other)
    {
        UInt128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            // The sum is taken in 128 bits so that its upper half holds the carry; a carry out of
            // the last limb is dropped, as two's complement addition requires.
            const UInt128 sum = UInt128(limb[i]) + other.limb[i] + carry;
            limb[i] = uint64_t(sum);
            carry = sum >> 64;
        }
        return *this;
    }

    void Negate()
    {
        // Negation inverts the bits and adds 1. That 1 ripples through zero limbs: 2^64, limbs {0,
        // 1, 0, 0}, becomes {0, 2^64-1, 2^64-1, 2^64-1}.
        UInt128 carry = 1;
        for (uint64_t& word : limb) {
            const UInt128 sum = UInt128(~word) + carry;
            word = uint64_t(sum);
            carry = sum >> 64;
        }
    }

    int Sign() const
    {
        if (limb[3] >> 63)
            return -1;
        return (limb[0] | limb[1] | limb[2] | limb[3]) != 0 ? 1 : 0;
    }
};

UInt128 Magnitude(Int128 value)
{
    // Subtracting as unsigned avoids the signed overflow that negating the lowest Int128 would
    // cause.
    return value < 0 ? UInt128(0) - UInt128(value) : UInt128(value);
}

// The exact product of two 128-bit numbers whose magnitudes stay below 2^127.
Int256 Multiply(Int128 a, Int128 b)
{
    const UInt128 ua = Magnitude(a);
    const UInt128 ub = Magnitude(b);
    const UInt128 a0 = uint64_t(ua), a1 = ua >> 64;
    const UInt128 b0 = uint64_t(ub), b1 = ub >> 64;
    const UInt128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Three terms below 2^64 cannot overflow here; the part above 64 bits passes into upper. For a
    // = b = 2^64 only p11 is 1, so limb[2] becomes 1, which is 2^128.
    const UInt128 middle = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
    const UInt128 upper = (middle >> 64) + (p01 >> 64) + (p10 >> 64) + uint64_t(p11);
    Int256 product;
    product.limb[0] = uint64_t(p00);
    product.limb[1] = uint64_t(middle);
    product.limb[2] = uint64_t(upper);
    product.limb[3] = uint64_t((upper >> 64) + (p11 >> 64));
    if ((a < 0) != (b < 0))
        product.Negate();
    return product;
}

int SignOf(Int128 value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

Int128 Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by)
{
    // Differences of up to 2^50 give at most 2^101 here and in SquaredLength, within Multiply's
    // limit.
    return Int128(ax) * by - Int128(ay) * bx;
}

Int128 SquaredLength(int64_t x, int64_t y)
{
    return Int128(x) * x + Int128(y) * y;
}

// Relative error bound of the double-precision in-circle determinant over the
// permanent of its terms (unit round-off 2^-53).
constexpr double kEpsilon = 1.1102230246251565e-16;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

// The in-circle determinant's sign from doubles, or 0 when rounding could have
// changed it. The differences are exact: coordinates stay below 2^50.
int InCircleEstimate(int64_t adx, int64_t ady, int64_t bdx, int64_t bdy, int64_t cdx, int64_t cdy)
{
    const double ax = double(adx), ay = double(ady), bx = double(bdx), by = double(bdy);
    const double cx = double(cdx), cy = double(cdy);
    const double bxcy = bx * cy, cxby = cx * by, cxay = cx * ay, axcy = ax * cy;
    const double axby = ax * by, bxay = bx * ay;
    const double aLift = ax * ax + ay * ay, bLift = bx * bx + by * by, cLift = cx * cx + cy * cy;
    const double det = aLift * (bxcy - cxby) + bLift * (cxay - axcy) + cLift * (axby - bxay);
    const double permanent = (std::fabs(bxcy) + std::fabs(cxby)) * aLift
        + (std::fabs(cxay) + std::fabs(axcy)) * bLift + (std::fabs(axby) + std::fabs(bxay)) * cLift;
    // Both comparisons are strict, so when d coincides with a corner, det and bound are both 0 and
    // the exact path decides.
    const double bound = kInCircleBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return 0;
}

} // namespace

int Orientation(const GridPoint& a, const GridPoint& b, const GridPoint& c)
{
    return SignOf(Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y));
}

int InCircle(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d)
{
    const int64_t adx = a.x - d.x, ady = a.y - d.y;
    const int64_t bdx = b.x - d.x, bdy = b.y - d.y;
    const int64_t cdx = c.x - d.x, cdy = c.y - d.y;
    if (const int estimate = InCircleEstimate(adx, ady, bdx, bdy, cdx, cdy))
        return estimate;
    // Each squared length is paired with the cross product of the other two corners in cyclic
    // order; swapping a pair would flip its term. For a (1,0), b (0,1), c (-1,0) and d (0,0) the
    // terms are 1, 0 and 1, so the sign is +1: inside.
    Int256 det = Multiply(SquaredLength(adx, ady), Cross(bdx, bdy, cdx, cdy));
    det += Multiply(SquaredLength(bdx, bdy), Cross(cdx, cdy, adx, ady));
    det += Multiply(SquaredLength(cdx, cdy), Cross(adx, ady, bdx, bdy));
    return det.Sign();
}

bool StrictlyBetween(const GridPoint& a, const GridPoint& b, const GridPoint& c)
{
    // Both dot products must be positive, so either endpoint gives false. With a (0,0) and b
    // (4,0), c (1,0) gives 4 and 12, while c (5,0) gives 20 and -4.
    const Int128 fromA = Int128(c.x - a.x) * (b.x - a.x) + Int128(c.y - a.y) * (b.y - a.y);
    const Int128 fromB = Int128(c.x - b.x) * (a.x - b.x) + Int128(c.y - b.y) * (a.y - b.y);
    return fromA > 0 && fromB > 0;
}

} // namespace Terrain
