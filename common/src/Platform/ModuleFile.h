#pragma once
// The file of the shared object (or program) that contains a given address.
#include <string>

#include "Library/DLLExport.h"

namespace Platform {

// Path of the object file that contains the address; empty when none does.
DLLExport std::string ModuleFileOfAddress(const void* address);
// Load address (base) of the object file that contains the address; null when none.
DLLExport void* ModuleBaseOfAddress(const void* address);
// Path of the library's own shared object (of this very code), looked up on the
// first call.
DLLExport std::string OwnModuleFile();

} // namespace Platform
