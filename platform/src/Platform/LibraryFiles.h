#pragma once
// Shared libraries loaded from a file named by its path. The loader opens the file
// with an open that waits on a FIFO until a writer comes: it is handed the path
// only once an open that does not wait has found a regular file there. It keeps
// the path itself, never a descriptor: the library's folder ($ORIGIN), its name
// and its identity among the loaded libraries come from it. Paths are UTF-8
// file-system paths.
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// dlopen(path, flags) once the file at `path` (a path: it holds a '/', so the
// loader looks nowhere else) is a regular file this process may read. The handle,
// or null with `reason` telling why: "not a path to a file", "not a regular file",
// the open's error, or the loader's own text.
KXPlatformExport void* OpenLibrary(const std::string& path, int flags, std::string& reason);

} // namespace Platform
