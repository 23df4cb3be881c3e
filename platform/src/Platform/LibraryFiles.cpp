/*
 * Checks a path with a trial open before giving it to dlopen, and turns a failure at either step
 * into a reason text.
 */
#include "Platform/LibraryFiles.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/FileAccess.h"

namespace Platform {

void* OpenLibrary(const std::string& path, int flags, std::string& reason)
{
    // Without a slash, dlopen would search the library directories instead.
    if (path.find('/') == std::string::npos) {
        reason = "not a path to a file";
        return nullptr;
    }
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        reason = errno == EINVAL ? "not a regular file" : std::strerror(errno);
        return nullptr;
    }
    ::close(fd);
    void* library = dlopen(path.c_str(), flags);
    if (library == nullptr) {
        // dlerror may return null, which a string cannot be assigned from.
        const char* error = dlerror();
        reason = error != nullptr ? error : "unknown reason";
    }
    return library;
}

} // namespace Platform
