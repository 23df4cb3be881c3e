#pragma once
// The process's DLL search directory: one value for the whole process, which the
// add-ons save, point at their own folder and restore around their start and
// their commands. Nothing on Linux reads it to find libraries (each add-on is
// linked against its own copy of the library); it is kept so that the save and
// restore discipline holds and can be checked.
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

class KXPlatformExport DllSearchDirectory {
public:
    // Empty until someone sets it.
    static std::wstring Get();
    static void Set(const std::wstring& folder);
};

} // namespace Platform
