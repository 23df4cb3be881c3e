#pragma once
// The machine-wide data folder: where the library keeps the folders that are shared
// by every user and host on the machine (the maker's folder, temporary files,
// plug-ins, logs, configuration). Once per process: the host asks it too.
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// $KORVEX_PROGRAMDATA when set, else the user's data folder (below). Without
// trailing separator (the root folder stays "/"); empty when none can be told.
KXPlatformExport std::string MachineDataFolder();

// The current user's own data folder: $XDG_DATA_HOME when it is an absolute path,
// else the home folder followed by "/.local/share". Without trailing separator;
// empty when neither can be told.
KXPlatformExport std::string UserDataFolder();

// The current user's home folder: $HOME when set, else the account's home folder;
// empty when neither can be told.
KXPlatformExport std::string HomeFolder();

// The machine's plug-in folder, shared by every add-on and host on the machine:
// the data folder followed by "/Korvex/Plugin".
KXPlatformExport std::string PluginFolder();

} // namespace Platform
