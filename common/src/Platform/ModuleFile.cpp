#include "Platform/ModuleFile.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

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
    // Looked up once: the object stays where it was loaded from for the life of
    // the process, and the logger asks for every file line (a lookup and a path
    // resolution of several system calls each). Never destroyed, as lines may come
    // while the statics are destroyed.
    static const std::string* file = new std::string(ModuleFileOfAddress(reinterpret_cast<const void*>(&OwnModuleFile)));
    return *file;
}

} // namespace Platform
