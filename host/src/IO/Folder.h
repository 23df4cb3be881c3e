#pragma once
// Folders at a location: creating one and listing its entries (in name order).
#include <functional>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"
#include "IO/Location.h"

namespace IO {

class KXHostLibsExport Folder {
public:
    // Creates the folder and its missing parents; an existing folder is fine.
    static GSErrCode Create(const Location& location);
    static bool Exists(const Location& location);
    // Calls `visit` with each entry's name and whether it is a folder.
    static GSErrCode Enumerate(const Location& location, const std::function<void(const Name&, bool isFolder)>& visit);
};

} // namespace IO
