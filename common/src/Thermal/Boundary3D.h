#pragma once
// A flat box on which the boundary conditions of one condition set act. The box is
// flat across exactly one axis, its plane axis; the condition-set index points into
// the model's sandwich_properties (JSON key "material"), -1 when none was read.
#include <cstdint>

#include "Library/DLLExport.h"
#include "Thermal/FixedAABB.h"

struct Point3DKX;

class DLLExport Boundary3D : public FixedAABB {
public:
    // "min", "max" and "material".
    void ToJson(Json::Value& out) const override;
    // The corners as FixedAABB::FromJson reads them; "material" only when present.
    void FromJson(const Json::Value& in) override;

    // 1 (x) when flat in x, else 2 (y) when flat in y, else 3 (z).
    int PlaneAxis() const;
    // The plane axis counted from 0.
    int PlaneIndex() const { return PlaneAxis() - 1; }
    // The box's minimum on its plane axis.
    int64_t PlaneCoordinate() const { return min[PlaneIndex()]; }
    // The box's plane axis is the plane's normal direction (either way) and its
    // minimum corner lies less than one ten-thousandth from the plane. The plane is
    // in ten-thousandths.
    bool LiesInPlane(const Point3DKX& a, const Point3DKX& normal) const;
    // 0 when the box's plane misses the block or the box is not within the block's
    // extent on the two other axes; 1 when it lies on a face of the block; 2 when it
    // lies inside.
    int Overlaps(const FixedAABB& block) const;

    int32_t material = -1;
};
