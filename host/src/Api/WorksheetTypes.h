#pragma once
// The records of the worksheet window calls: 'CHWD' (par1: the Host::DatabaseInfo
// of the worksheet to show as the current window) and 'CGRE' (par1: the
// Host::TraceSetup of the current view's trace reference).
#include "Api/ApiGuid.h"
#include "GS/GSTypes.h"

namespace Host {

constexpr int TraceVisibilityFlags = 70;

struct TraceColour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
    bool operator==(const TraceColour& other) const = default;
};

// What a view traces: the traced database (the null id: none), the view's own
// database, what is shown and how, and where the traced drawing lies.
struct TraceSetup {
    API_Guid referenceDatabase;
    API_Guid targetDatabase;
    Int32 targetType = 0;
    bool visibility[TraceVisibilityFlags] = {};
    bool show = false;
    bool activated = false;
    TraceColour ghostColour;
    TraceColour viewColour;
    bool ghostOriginalColour = false;
    bool ghostOriginalTone = false;
    bool viewOriginalColour = false;
    bool viewOriginalTone = false;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double offsetZ = 0.0;
    double scale = 1.0;
    Int32 floor = 0;
};

} // namespace Host
