#pragma once
// The current database while followers are synchronised, and the rebuilds of
// the project: the floor plan is made current for the time of a scope and the
// database that was current before is restored when it ends, on every path.
#include "Api/HostFunctionList.h"

namespace KorvexBase::Sync {

class FloorPlanScope {
public:
    FloorPlanScope();
    ~FloorPlanScope();
    FloorPlanScope(const FloorPlanScope&) = delete;
    FloorPlanScope& operator=(const FloorPlanScope&) = delete;

private:
    Host::DatabaseInfo m_before;
    bool m_changed = false;
};

// Rebuilds the current database with regeneration ('RBLD').
GSErrCode RebuildCurrent();
// Rebuilds the floor plan and then the 3D window, the current database restored.
GSErrCode RebuildProject();

} // namespace KorvexBase::Sync
