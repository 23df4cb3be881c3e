#pragma once
// A fill pattern defined in a drawing; the elements of its definition point at it.
#include <string>

struct TACPattern {
    // UTF-8.
    std::string id;
    std::string patternUnits;
    double width = 0.0;
    double height = 0.0;
};
