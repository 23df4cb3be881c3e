/*
 * Moves the climate tables of both sides of a composite between JSON and nested maps, and checks
 * them. ThermalConditions hands each side to its own BoundaryConditions, which does the reading,
 * writing and checking. Reading does not reject an incomplete or non-finite table; IsComplete and
 * FirstNonFiniteValue are separate calls for that.
 */
#include "Thermal/ThermalConditions.h"

#include <cmath>

#include <json/value.h>

#include "Formats/JsonUtils.h"

void BoundaryConditions::FromJson(const Json::Value& in)
{
    const Json::Value& table = in["conditions"];
    if (table.isObject()) {
        for (const std::string& rowName : table.getMemberNames()) {
            const Json::Value& row = table[rowName];
            if (!row.isObject())
                continue;
            // The row is created even if none of its values is numeric, and then counts for
            // IsComplete. Rows from an earlier read stay and are merged with the new ones.
            std::map<std::string, double>& values = conditions[rowName];
            for (const std::string& valueName : row.getMemberNames()) {
                if (row[valueName].isNumeric())
                    values[valueName] = row[valueName].asDouble();
            }
        }
    }
    safety_rh_margin = JsonUtils::GetMemberDoubleValue(in, "safety_rh_margin", 0.0);
    rhsicr = JsonUtils::GetMemberDoubleValue(in, "rhsicr", 0.0);
}

void BoundaryConditions::ToJson(Json::Value& out) const
{
    out["rhsicr"] = rhsicr;
    out["safety_rh_margin"] = safety_rh_margin;
    if (conditions.empty())
        return;
    Json::Value& table = out["conditions"];
    for (const auto& [rowName, values] : conditions) {
        Json::Value& row = table[rowName];
        // Without this a row that has no values would be written as null, and FromJson would skip
        // it.
        row = Json::Value(Json::objectValue);
        for (const auto& [valueName, value] : values)
            row[valueName] = value;
    }
}

bool BoundaryConditions::IsComplete() const
{
    static const char* const kRequiredRows[] = {"Projected", "January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December", "U"};
    // The presence of a row is enough; its values are not looked at.
    for (const char* row : kRequiredRows) {
        if (conditions.find(row) == conditions.end())
            return false;
    }
    return true;
}

std::string BoundaryConditions::FirstNonFiniteValue() const
{
    if (!std::isfinite(safety_rh_margin))
        return "safety_rh_margin";
    if (!std::isfinite(rhsicr))
        return "rhsicr";
    // The map is sorted by name, so the first value found is the first in alphabetical order, not
    // in the order of the JSON: "April" comes before "January".
    for (const auto& [rowName, values] : conditions) {
        for (const auto& [valueName, value] : values) {
            if (!std::isfinite(value))
                return rowName + " " + valueName;
        }
    }
    return std::string();
}

void ThermalConditions::FromJson(const Json::Value& in)
{
    internal.FromJson(in["internal"]);
    external.FromJson(in["external"]);
}

void ThermalConditions::ToJson(Json::Value& out) const
{
    internal.ToJson(out["internal"]);
    external.ToJson(out["external"]);
}
