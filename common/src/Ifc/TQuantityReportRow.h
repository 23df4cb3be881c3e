#pragma once
// One line of the quantities report: one composite layer of one element, as the
// IFC decoration wrote it into the element's "Component Quantities" set.
#include <cstdint>
#include <string>

struct TQuantityReportRow {
    // The element's IFC Tag (the host element's id), UTF-8.
    std::string elementId;
    // The STEP instance number of the element's IFC record.
    int64_t recordId = 0;
    // The layer's building material.
    int32_t materialIndex = 0;
    double surface = 0.0;
    double volume = 0.0;
};
