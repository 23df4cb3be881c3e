#include "Platform/ModuleFile.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace Platform {

std::string ModuleFileOfAddress(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The main program is reported by the name it was started with; make it absolute.
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved) != nullptr)
        return resolved;
    return info.dli_fname;
}

void* ModuleBaseOfAddress(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

std::string OwnModuleFile()
{
    // Looked up once per copy of the library: the object stays where it was loaded
    // from while it is loaded, and the logger asks for every file line (a lookup and
    // a path resolution of several system calls each). Kept in a plain array, which
    // is never destroyed and never allocated: lines may come while the statics are
    // destroyed, and a copy that is unloaded leaves nothing behind.
    struct Path {
        char text[PATH_MAX];
        size_t length;
    };
    static const Path path = [] {
        Path found {};
        const std::string file = ModuleFileOfAddress(reinterpret_cast<const void*>(&OwnModuleFile));
        found.length = std::min(file.size(), sizeof(found.text));
        std::memcpy(found.text, file.data(), found.length);
        return found;
    }();
    return std::string(path.text, path.length);
}

} // namespace Platform
