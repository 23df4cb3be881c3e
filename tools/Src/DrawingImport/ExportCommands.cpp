/*
 * Passes export menus on to one installed function, or reports that the export is not available.
 */
#include "DrawingImport/ExportCommands.h"

#include "Binding/OwnResources.h"
#include "Config/KXLogger.h"

namespace {

ExportCommands& Installed()
{
    // Built on first use, so installing does not depend on the order of static initialisation.
    static ExportCommands exports;
    return exports;
}

} // namespace

void SetExportCommands(ExportCommands exports)
{
    Installed() = std::move(exports);
}

void ExportCommandHandler(Int16 menuResId)
{
    // Calling an empty std::function would throw, so it is tested first.
    if (Installed()) {
        Installed()(menuResId);
        return;
    }
    const char* name = menuResId == kIfcExportMenu ? "IFC export" : "Thermiq export";
    DBPrintf("ExportCommandHandler: the %s (menu %d) is not available in this build", name, menuResId);
    KX_LOG(true, "ExportCommandHandler: the {0} (menu {1}) is not available in this build", name, menuResId);
}
