#pragma once
// Files and folders that only the current user may reach: for secrets and for
// programs that are run, which no other local user may read, replace or plant.
// Paths are UTF-8 file-system paths.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

// The id of the user the process runs as.
unsigned int CurrentUserId();

// Makes the folder (mode 0700) when it does not exist. An existing one must be a
// folder itself (not a link to one), belong to the current user and be closed to
// everyone else (no group or other permission). Empty on success, else why the
// folder is refused.
std::string EnsurePrivateFolder(const std::string& path);

// Makes the folder (mode 0700) when it does not exist (its parent must); an
// existing one must be a folder itself (not a link) of the current user, and is
// closed to everyone else when it was open. Empty on success, else why the folder
// is not private.
std::string MakeFolderPrivate(const std::string& path);

// Creates a new folder of mode 0700 or a new empty file of mode 0600; an existing
// name (also a link) is never used. 0 on success, else the error number (EEXIST
// when the name is taken).
int CreatePrivateFolder(const std::string& path);
int CreatePrivateFile(const std::string& path);

// Reads a file that only the current user can reach: a regular file (not a
// link) of this user with mode 0600. 0 and its bytes, ENOENT while it does not
// exist, EPERM for a file that is not private, EFBIG for one larger than
// maxBytes (nothing of it is kept), else the error number.
int ReadPrivateFile(const std::string& path, std::string& content, size_t maxBytes = SIZE_MAX);

// Makes a new folder of mode 0700 named after the pattern (its last six
// characters "XXXXXX" are replaced); empty when it cannot be made.
std::string CreatePrivateTemporaryFolder(const std::string& pattern);

// Lets the owner alone read, write and run the file (mode 0700); false on failure.
bool MakeOwnerExecutable(const std::string& path);

} // namespace Platform
