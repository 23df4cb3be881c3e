/*
 * Switches the host's current database and rebuilds it; FloorPlanScope undoes only a switch it
 * made itself, and RebuildProject has to allow for that.
 */
#include "Sync/ProjectRebuild.h"

#include "Api/ErrorCodes.h"

namespace KorvexBase::Sync {

namespace {

GSErrCode MakeCurrent(Int32 type)
{
    Host::DatabaseInfo database;
    database.type = type;
    return ACAPI_Database(FourCharCode("CDAT"), &database, nullptr, nullptr);
}

} // namespace

FloorPlanScope::FloorPlanScope()
{
    if (ACAPI_Database(FourCharCode("GDAT"), &m_before, nullptr, nullptr) != NoError)
        return;
    if (m_before.type != Host::FloorPlanDatabase)
        m_changed = MakeCurrent(Host::FloorPlanDatabase) == NoError;
}

FloorPlanScope::~FloorPlanScope()
{
    if (m_changed)
        ACAPI_Database(FourCharCode("CDAT"), &m_before, nullptr, nullptr);
}

GSErrCode RebuildCurrent()
{
    bool regenerate = true;
    return ACAPI_Automate(APIDo_RebuildID, &regenerate, nullptr, nullptr);
}

GSErrCode RebuildProject()
{
    const FloorPlanScope floorPlan;
    const GSErrCode plan = RebuildCurrent();
    if (const GSErrCode error = MakeCurrent(Host::Model3DDatabase); error != NoError)
        return plan != NoError ? plan : error;
    const GSErrCode model = RebuildCurrent();
    // If the floor plan was current at the start, the scope restores nothing, and without this
    // step the 3D database would stay current. Otherwise the scope goes on to the earlier database
    // afterwards.
    MakeCurrent(Host::FloorPlanDatabase);
    return model;
}

} // namespace KorvexBase::Sync
