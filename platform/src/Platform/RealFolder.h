#pragma once
// The real path of a folder, for telling whether two names are the same folder:
// "./", ".." and links do not make another folder of it. Once per process: the
// host and both copies of the library compare folders so.
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// The folder made absolute (against the current folder), with the links of its
// existing part resolved and "." and ".." taken away, without a trailing
// separator (the root stays "/"): a part that does not exist yet compares as it
// will be made. Empty for an empty path, or when the current folder cannot be told.
KXPlatformExport std::string RealFolder(const std::string& folder);

} // namespace Platform
