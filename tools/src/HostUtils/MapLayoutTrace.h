#pragma once
// The map layout's placement: where the floor plan shows the map worksheet, kept
// in the floor plan's trace reference of it and given relative to the project's
// location offset as the worksheet sees it. The floor plan is made current for
// the read and the write whichever database is current, and that one is current
// again afterwards. Both add-ons place the map layout through these two
// functions; each finds the worksheet in its own way.
#include "Api/ProjectTypes.h"

namespace MapLayoutTrace {

struct Placement {
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    double fourth = 0.0;
    bool operator==(const Placement& other) const = default;
};

// The floor plan traces another database than the worksheet.
constexpr int kOtherTracedDatabase = -4;

// Sets the placement to zeros, then reads it: 0, kOtherTracedDatabase or the
// host's code of the read.
int Read(const Host::DatabaseInfo& worksheet, Placement& placement);
// Writes the placement into the floor plan's trace reference: the host's code of
// the change, or of the read that comes first.
int Write(const Host::DatabaseInfo& worksheet, const Placement& placement);

} // namespace MapLayoutTrace
