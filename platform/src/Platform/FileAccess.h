#pragma once
// Files at the level of descriptors: the one open that survives interruption and
// is never inherited by child processes, and the one loop that reads a whole file.
// Paths are UTF-8 file-system paths.
#include <sys/types.h>

#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// open(2) with O_CLOEXEC added, retried when a signal interrupts it. The
// descriptor, or -1 with errno set.
KXPlatformExport int OpenDescriptor(const std::string& path, int flags, mode_t mode = 0666);

// Opens a regular file for reading (O_CLOEXEC added). Anything else at the path
// is refused at once, without waiting: opening a FIFO for reading would wait for a
// writer, and reading a device may never end. The descriptor, or -1 with errno
// set (EISDIR for a folder, EINVAL for any other file that is not regular).
KXPlatformExport int OpenRegularFile(const std::string& path);

// Replaces `bytes` with the whole content of the file, read to its end through
// short and interrupted reads. False with errno set when the file cannot be
// opened or a read fails.
KXPlatformExport bool ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace Platform
