// Host calls that the attribute readers need beyond the attribute records: the
// number of library parts in the project (the highest index; the parts are
// numbered from 1). Without an open project the call answers APIERR_NOPLAN.
#include <algorithm>

#include "Api/ErrorCodes.h"
#include "Runtime/CallContext.h"
#include "Runtime/HostCalls.h"

using namespace HostRuntime;

namespace HostCalls {

GSErrCode ACAPI_LibPart_GetNum(Host::ModuleToken, Int32* count)
{
    return WithProject(count, [count](HostProject::Project& project) {
        if (project.Environment().Fails("ACAPI_LibPart_GetNum"))
            return APIERR_GENERAL;
        Int32 highest = 0;
        for (const HostProject::LibraryPart& part : project.LibraryParts())
            highest = std::max(highest, part.index);
        *count = highest;
        return NoError;
    });
}

} // namespace HostCalls
