#pragma once
// What an add-on does first, from a static initialiser, when the host loads it:
// it finds its own folder, points the process's DLL search directory at it while
// the library binds (restoring it afterwards), hands the host memory manager to its copy of the
// common library as the allocator of the blocks that cross between them, and
// initialises the library's default configuration. The source is the same for
// both add-ons; each compiles its own copy.
#include <string>

namespace AddonModule {

// The folder of the add-on's own file (the module that holds this code), without
// a trailing separator: the path cut at its last '/' or '\'. When the module
// cannot be found, "GetModuleHandle returned %d\n" goes to standard error and the
// host program's folder is answered.
std::string GetAddonModuleFolder();

// Runs the steps above once; a failing step is logged and the next one runs.
void BootstrapCommonLibrary();

} // namespace AddonModule
