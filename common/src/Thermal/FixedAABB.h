#pragma once
// An axis-aligned box with integer corners counting ten-thousandths of the length
// unit: the converter's blocks and boundary boxes. The empty box has every minimum
// at the largest 64-bit value and every maximum at the smallest. Its JSON form is
// {"min": {"x", "y", "z"}, "max": {...}} in length units.
#include <array>
#include <cstdint>
#include <limits>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}
class AABB;

class DLLExport FixedAABB {
public:
    // The largest coordinate magnitude that a model may hold: its ten-thousandths
    // leave room for sums, also after a turn of the model.
    static constexpr double kLargestCoordinate = 1e11;
    // The largest magnitude that becomes a box coordinate; beyond it a conversion
    // would overflow.
    static constexpr double kLargestBoxCoordinate = 1e13;

    FixedAABB() = default;
    // Every coordinate times 10000, rounded half away from zero. Throws KXError for a
    // coordinate that is not finite or beyond kLargestBoxCoordinate.
    explicit FixedAABB(const AABB& box);
    FixedAABB(const FixedAABB&) = default;
    FixedAABB(FixedAABB&&) = default;
    FixedAABB& operator=(const FixedAABB&) = default;
    FixedAABB& operator=(FixedAABB&&) = default;
    virtual ~FixedAABB() = default;

    // Sets "min" and "max" (integer / 10000 as reals).
    virtual void ToJson(Json::Value& out) const;
    // Reads "min" and "max": each coordinate times 10000, truncated toward zero; a
    // missing member or coordinate reads as 0. A value within a millionth of a
    // ten-thousandth of a whole number is taken as that number, so that what ToJson
    // wrote reads back unchanged. The JSON library's type errors pass to the caller;
    // a coordinate that is not finite or too large throws KXError.
    virtual void FromJson(const Json::Value& in);

    // One of the three extents is 0 (the product of the extents is 0).
    bool HasZeroVolume() const;

    std::array<int64_t, 3> min{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(),
        std::numeric_limits<int64_t>::max()};
    std::array<int64_t, 3> max{std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(),
        std::numeric_limits<int64_t>::min()};
};

namespace Thermal {

// x * 10000 rounded half away from zero; KXError when x is not finite or beyond
// FixedAABB::kLargestBoxCoordinate.
int64_t RoundToFixed(double x);

} // namespace Thermal
