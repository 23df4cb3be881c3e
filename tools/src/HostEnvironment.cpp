/*
 * Passes the add-on's own location to the library, whose path stays unchanged when the host query
 * fails.
 */
#include "HostEnvironment.h"

#include "Api/HostFunctionList.h"
#include "Library/utils.h"

namespace ToolsHost {

void SetModuleFilePathFromHost()
{
    IO::Location location;
    if (Host_GetOwnLocation(&location) == NoError)
        CUtils::SetModuleFilePath(CUtils::StringUTF8ToWstring(location.ToUtf8Path()));
}

} // namespace ToolsHost
