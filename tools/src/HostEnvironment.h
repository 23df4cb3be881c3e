#pragma once
// Small steps that several entry points and commands share.
#include "Dialogs/LocalizedText.h"

namespace ToolsHost {

// Tells the library where the add-on's file is, as the host locates it.
void SetModuleFilePathFromHost();

} // namespace ToolsHost
