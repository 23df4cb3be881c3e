#pragma once
// A line type that an element carries with it (from DXF drawings).
#include <string>
#include <vector>

struct TACLineTypeDef {
    double length = 0.0;
    std::wstring name;
    std::vector<double> dashes;
};
