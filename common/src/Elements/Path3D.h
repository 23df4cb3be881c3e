#pragma once
// A 3D polyline of the element model: its vertices in path order.
#include <vector>

#include "Elements/Point3DKX.h"

class Path3D : public std::vector<Point3DKX> {
public:
    using std::vector<Point3DKX>::vector;
};
