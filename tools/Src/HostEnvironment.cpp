/*
 * Turns localised texts into host strings and passes the add-on's own location to the library.
 */
#include "HostEnvironment.h"

#include "Api/HostFunctionList.h"
#include "Config/LocalizationManager.h"
#include "utils.h"

GS::UniString GetLocalizedUniString(LocalizedStringCode code)
{
    return GS::UniString::FromWide(LocalizationManager::GetW(code));
}

namespace ToolsHost {

void SetModuleFilePathFromHost()
{
    IO::Location location;
    // If the host cannot give the location, the path set before stays.
    if (Host_GetOwnLocation(&location) == NoError)
        CUtils::SetModuleFilePath(CUtils::StringUTF8ToWstring(location.ToUtf8Path()));
}

} // namespace ToolsHost
