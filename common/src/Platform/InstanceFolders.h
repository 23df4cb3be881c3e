#pragma once
// Folders of one running instance inside a folder that several instances share
// (two hosts on the same data folders, or the two copies of the library in one
// host). Each copy of the library is one instance: it makes a folder of its own
// in the shared folder and holds an exclusive advisory lock (flock) on it for as
// long as it runs. The lock goes with the process, however it ends, so another
// instance tells the folder of an ended instance (whose lock it can take) from
// one in use.
#include <string>

#include "Library/DLLExport.h"

namespace Platform {

// The path of this instance's folder in `parent` (an existing folder), made
// (mode 0700) and locked on first use and made again when it was removed. The
// path is answered also when the folder cannot be made; then nothing is there.
DLLExport std::string OwnInstanceFolder(const std::string& parent);

// Removes what lies in `parent` besides the folders of running instances: the
// folders of ended instances with everything in them, and loose files and links.
// Links are removed, never followed.
DLLExport void RemoveEndedInstances(const std::string& parent);

} // namespace Platform
