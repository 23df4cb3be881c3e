#pragma once
// Small steps that several entry points and commands share.
#include "Config/LocalizedStringCode.h"
#include "GS/UniString.h"

// The localised text as a host string.
GS::UniString GetLocalizedUniString(LocalizedStringCode code);

namespace ToolsHost {

// Tells the library where the add-on's file is, as the host locates it.
void SetModuleFilePathFromHost();

} // namespace ToolsHost
