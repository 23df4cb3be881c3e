#pragma once
// The boundary conditions of one composite: for each side (internal, external) a
// table of climate rows ("Projected", "January" ... "December", "U", "period1" ...)
// holding named values ("days", "Te", "Rse", "RseSummer", "Sd", "Rh"), and two
// humidity figures.
#include <map>
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}

struct DLLExport BoundaryConditions {
    // "conditions" (only when an object; its rows that are objects, their numeric
    // values), "safety_rh_margin" and "rhsicr" (lenient numbers, default 0).
    void FromJson(const Json::Value& in);
    // "rhsicr", "safety_rh_margin" and, when the table holds rows, "conditions".
    void ToJson(Json::Value& out) const;
    // The table has the rows "Projected", every month and "U".
    bool IsComplete() const;
    // The name of the first value that is not a finite number ("safety_rh_margin",
    // "rhsicr", or a row and a value name joined by a blank); empty when all are
    // finite.
    std::string FirstNonFiniteValue() const;

    std::map<std::string, std::map<std::string, double>> conditions;
    double safety_rh_margin = 0.0;
    double rhsicr = 0.0;
};

struct DLLExport ThermalConditions {
    // "internal" and "external".
    void FromJson(const Json::Value& in);
    void ToJson(Json::Value& out) const;

    BoundaryConditions internal;
    BoundaryConditions external;
};
