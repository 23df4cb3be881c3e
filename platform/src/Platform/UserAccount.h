#pragma once
// The account the process runs as, from the user database: its login name and its
// home folder. Once per process: the data folders (Platform/DataFolders.h) fall back
// to the account's home folder, and the host asks for those too.
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// Login name (UTF-8) of the effective user, from the user database; empty when it
// cannot be read.
KXPlatformExport std::string LogonUserName();

// Home folder of the real user, from the user database (not $HOME); empty when
// it cannot be read.
KXPlatformExport std::string AccountHomeFolder();

} // namespace Platform
