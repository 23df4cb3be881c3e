/*
 * Converts between the floor plan's trace reference and a placement relative to the project
 * offset. Read and Write both go through WithPlanReference, which gets the offset and the current
 * reference and passes them to a lambda holding the actual conversion. The two conversions are
 * inverses, so a change to one needs the matching change in the other.
 */
#include "HostUtils/MapLayoutTrace.h"

#include <cmath>

#include "Api/EnvironmentTypes.h"
#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Elements/Point3DKX.h"
#include "HostUtils/TACUseDatabase.h"
#include "UserData/ProjectSettings.h"
#include "UserData/ProjectSettingsImpl.h"

namespace MapLayoutTrace {

namespace {

// The project's location offset as the worksheet sees it.
Point3DKX OffsetSeenFrom(const Host::DatabaseInfo& worksheet)
{
    // Lives until the function returns, so the offset is read with the worksheet current and the
    // previous database is back before the caller goes on.
    const TACUseDatabase use(worksheet);
    Point3DKX offset;
    ProjectSettings settings;
    settings().GetProjectOffset(offset);
    return offset;
}

// The current database's trace reference; call with the plan current.
GSErrCode PlanTraceReference(Host::TraceReference& reference)
{
    Host::DatabaseInfo plan{};
    if (const GSErrCode error = ACAPI_Database(FourCharCode("GDAT"), &plan, nullptr, nullptr); error != NoError)
        return error;
    // The reference is requested for the database that is current now, which is why the plan has
    // to be current first.
    reference.database = plan.databaseId;
    return ACAPI_Environment(FourCharCode("GGRE"), &reference, nullptr, nullptr);
}

// Takes the offset the worksheet sees, then, with the plan current, reads the
// plan's trace reference and hands both to `body`: its answer, or the host's
// code of the read.
template <typename Body>
int WithPlanReference(const Host::DatabaseInfo& worksheet, Body body)
{
    // Has to come before the switch to the plan, because the offset is wanted as the worksheet
    // sees it.
    const Point3DKX offset = OffsetSeenFrom(worksheet);
    // Stays in scope while `body` runs, so Write's change is also made with the plan current.
    const TACUseDatabase plan(Host::FloorPlanDatabase);
    Host::TraceReference reference;
    if (const GSErrCode error = PlanTraceReference(reference); error != NoError)
        return error;
    return body(offset, reference);
}

} // namespace

int Read(const Host::DatabaseInfo& worksheet, Placement& placement)
{
    placement = Placement();
    return WithPlanReference(worksheet, [&](const Point3DKX& offset, const Host::TraceReference& reference) {
        if (reference.referredDatabase != worksheet.databaseId)
            return kOtherTracedDatabase;
        const double a = reference.angle;
        // Turns the reference point back by its angle, in radians, then takes the offset away. For
        // a quarter turn, reference (0, 15) and offset (10, 0), the point turns to (15, 0) and the
        // placement is (5, 0).
        placement.x = std::cos(-a) * reference.x - std::sin(-a) * reference.y - offset.x;
        placement.y = std::sin(-a) * reference.x + std::cos(-a) * reference.y - offset.y;
        placement.angle = a;
        placement.fourth = reference.fourth;
        return static_cast<int>(NoError);
    });
}

int Write(const Host::DatabaseInfo& worksheet, const Placement& placement)
{
    return WithPlanReference(worksheet, [&](const Point3DKX& offset, Host::TraceReference& reference) {
        const double c = std::cos(placement.angle);
        const double s = std::sin(placement.angle);
        // Adds the offset first and rotates afterwards, the reverse of Read: placement (5, 0) with
        // offset (10, 0) and a quarter turn gives (0, 15).
        reference.x = c * (placement.x + offset.x) - s * (placement.y + offset.y);
        reference.y = s * (placement.x + offset.x) + c * (placement.y + offset.y);
        reference.angle = placement.angle;
        reference.fourth = placement.fourth;
        // Only the four placement fields were overwritten; the rest of the record goes back as it
        // was read.
        return static_cast<int>(ACAPI_Environment(FourCharCode("CHRE"), &reference, nullptr, nullptr));
    });
}

} // namespace MapLayoutTrace
