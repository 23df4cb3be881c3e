#pragma once
// Small steps that several entry points and commands share.
namespace ToolsHost {

// Tells the library where the add-on's file is, as the host locates it.
void SetModuleFilePathFromHost();

} // namespace ToolsHost
