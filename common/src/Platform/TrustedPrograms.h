#pragma once
// Whether a program found on disk may be run with secrets handed to it: no one
// but the system and the current user may have placed or changed it. Paths are
// UTF-8 file-system paths.
#include <string>

#include "Library/DLLExport.h"

namespace Platform {

// Empty when `file` and every folder from `root` down to it belong to root or the
// current user and no one else may write them (no group or other write
// permission); else why the file is refused. Below `root`, folders and the file
// must be themselves, not links; `root` must be `file`'s folder or lie above it.
std::string WhyProgramIsUntrusted(const std::string& root, const std::string& file);

// The path with every link resolved; empty when it cannot be resolved.
std::string ResolvedPath(const std::string& path);

// Whether `path`, with every link resolved, lies below `folder` (links resolved
// too); false when either cannot be resolved, and for the folder itself.
DLLExport bool PathLiesInside(const std::string& path, const std::string& folder);

} // namespace Platform
