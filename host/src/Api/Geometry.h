#pragma once
// Plane and space coordinates of the host model, in metres.
#include "GS/GSTypes.h"

namespace Host {

struct Coord {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Coord& other) const = default;
};

struct Coord3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator==(const Coord3& other) const = default;
};

// An arc of a polygon: from point `begin` to point `end` (1-based point indices)
// bulging by `angle` (radians).
struct PolyArc {
    Int32 begin = 0;
    Int32 end = 0;
    double angle = 0.0;
};

} // namespace Host
