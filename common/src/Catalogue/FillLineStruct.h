#pragma once
// One line family of a vector fill.
#include <vector>

#include "Catalogue/CatalogueValues.h"

struct FillLineStruct {
    double frequency = 0.0;
    double angle = 0.0;
    // The offset along the family's lines.
    double offsetLine = 0.0;
    // The family's start offset.
    Point2D offset;
    // The lengths of the line's parts, in document order.
    std::vector<double> partLengths;
};
