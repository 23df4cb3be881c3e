#pragma once
// A 3D point or vector of the element model: three doubles x, y and z, in this order.

struct Point3DKX {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
