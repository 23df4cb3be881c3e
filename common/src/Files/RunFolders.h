#pragma once
// The folders from which the library loads or runs libraries and programs: the
// module folder (the add-ons, the library and the programs beside them: the
// plug-in check, the plug-in runner, the updater, the bridge), the plug-in folder
// that every add-on of the machine shares, and the update folder, whose one file
// the updater runs. Nothing that a page of the web interface names or sends is
// written into them: the host would load or run it.
#include <string>

#include "Library/DLLExport.h"

namespace RunFolders {

// Whether the folder is one of them. Both are compared by their real paths: made
// absolute, with the links of their existing part resolved, so that "./", ".."
// or a link does not slip past; a folder that does not exist yet compares as it
// will be made.
DLLExport bool IsRunFolder(const std::wstring& folder);

// Whether the file's folder is one of them.
DLLExport bool LiesInRunFolder(const std::wstring& file);

} // namespace RunFolders
