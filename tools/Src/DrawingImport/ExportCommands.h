#pragma once
// The exports that the menus start: the IFC export with its upload for the
// partner (menu 32524) and the Thermiq export (every other export menu). The
// drawing import and export installs the implementation (SetExportCommands);
// until then an export menu only says, in the log and the host's debug output,
// that the export is not available. Main thread.
#include <functional>

#include "GS/GSTypes.h"

constexpr Int16 kIfcExportMenu = 32524;
constexpr Int16 kThermiqExportMenu = 32510;

using ExportCommands = std::function<void(Int16 menuResId)>;
void SetExportCommands(ExportCommands exports);

// Runs the export of the menu; what the export throws passes on.
void ExportCommandHandler(Int16 menuResId);
