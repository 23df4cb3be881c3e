#pragma once
// An interior or exterior boundary condition of a composite's thermal data.
#include <map>
#include <string>

struct BoundaryCondition {
    // Per child element of the condition (by element name), its attributes as
    // numbers (attribute name to value); UTF-8 names.
    std::map<std::string, std::map<std::string, double>> values;
    double safetyRhMargin = 0.0;
    double rhsicr = 0.0;
};
