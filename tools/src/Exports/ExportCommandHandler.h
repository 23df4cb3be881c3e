#pragma once
// The menu entry of the two exports: the IFC export with its upload for the
// partner (menu 32524) and the Thermiq export (every other export menu). The
// partner export's failures (KXException) are answered here: a missing partner
// setting with an alert and the settings tool, a missing IFC translator with its
// help tool, anything else in the host's report window. Other exceptions pass to
// the menu handler. Main thread.
#include <functional>

#include "GS/GSTypes.h"

constexpr Int16 kIfcExportMenu = 32524;
constexpr Int16 kThermiqExportMenu = 32510;

// Tests of the menus may run their own exports in place of the real ones; null
// restores the real ones.
using ExportCommands = std::function<void(Int16 menuResId)>;
void SetExportCommands(ExportCommands exports);

void ExportCommandHandler(Int16 menuResId);
