/*
 * Converts box corners between coordinates in doubles and integer ten-thousandths by two routes:
 * corners read from JSON are truncated, while boxes built from an AABB are rounded. Both pass
 * RequireInRange first, which throws KXError instead of letting an unusable value reach the cast.
 */
#include "Thermal/FixedAABB.h"

#include <cmath>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "Elements/AABB.h"
#include "Elements/Point3DKX.h"
#include "Thermal/ThermalGeometry.h"

namespace {

void RequireInRange(double x)
{
    // NaN would pass the comparison with the limit, so finiteness is tested on its own.
    if (!std::isfinite(x) || std::fabs(x) > FixedAABB::kLargestBoxCoordinate)
        throw KXError("Coordinate out of range");
}

// x * 10000 truncated toward zero, except that a product within a millionth of a
// whole number is that number: a decimal written from ten-thousandths reads back.
int64_t TruncateToFixed(double x)
{
    RequireInRange(x);
    const double scaled = x * Thermal::kFixedScale;
    const double nearest = std::round(scaled);
    // A product of 2.9999999999 gives 3, while 2.9999 is truncated to 2.
    if (std::fabs(scaled - nearest) < 1e-6)
        return static_cast<int64_t>(nearest);
    return static_cast<int64_t>(std::trunc(scaled));
}

void ReadCorner(const Json::Value& in, const char* name, std::array<int64_t, 3>& corner)
{
    Point3DKX point;
    const Json::Value& member = in[name];
    // A missing corner takes the coordinates of a default Point3DKX.
    if (!member.isNull())
        point.FromJson(member);
    corner = {TruncateToFixed(point.x), TruncateToFixed(point.y), TruncateToFixed(point.z)};
}

void WriteCorner(const std::array<int64_t, 3>& corner, Json::Value& out)
{
    out["x"] = static_cast<double>(corner[0]) / Thermal::kFixedScale;
    out["y"] = static_cast<double>(corner[1]) / Thermal::kFixedScale;
    out["z"] = static_cast<double>(corner[2]) / Thermal::kFixedScale;
}

} // namespace

int64_t Thermal::RoundToFixed(double x)
{
    RequireInRange(x);
    const double scaled = x * kFixedScale;
    // Halves go away from zero: a product of 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int64_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

FixedAABB::FixedAABB(const AABB& box)
    : min{Thermal::RoundToFixed(box.minX), Thermal::RoundToFixed(box.minY), Thermal::RoundToFixed(box.minZ)}
    , max{Thermal::RoundToFixed(box.maxX), Thermal::RoundToFixed(box.maxY), Thermal::RoundToFixed(box.maxZ)}
{
}

void FixedAABB::ToJson(Json::Value& out) const
{
    WriteCorner(min, out["min"]);
    WriteCorner(max, out["max"]);
}

void FixedAABB::FromJson(const Json::Value& in)
{
    ReadCorner(in, "min", min);
    ReadCorner(in, "max", max);
}

bool FixedAABB::HasZeroVolume() const
{
    // Being flat on one axis is enough; the corners are integers, so equality is exact.
    return min[0] == max[0] || min[1] == max[1] || min[2] == max[2];
}
