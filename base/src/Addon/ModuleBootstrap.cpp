/*
 * Finds the folder of the module that contains this code and prepares the common library around
 * it. BootstrapCommonLibrary saves the process's search directory, redirects it, sets the
 * allocator, initialises the configuration and puts the directory back, in that order. Each stage
 * has its own try block, so a failure in one is written to standard error and the restoring stage
 * is still reached.
 */
#include "Addon/ModuleBootstrap.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "Config/Config_Default.h"
#include "Diagnostics/AllocatorHook.h"
#include "GS/MemoryManager.h"
#include "Library/utils.h"
#include "Platform/DllSearchDirectory.h"
#include "Platform/ModuleFile.h"

namespace AddonModule {

namespace {

// The error code overload does not throw when the link cannot be read; the path is then empty, and
// so is the folder cut from it.
std::string HostProgramFile()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// Both separators count: "/opt/host/app" gives "/opt/host", and a name without a separator gives
// an empty string.
std::string FolderOf(const std::string& file)
{
    const std::size_t cut = file.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : file.substr(0, cut);
}

} // namespace

std::string GetAddonModuleFolder()
{
    // The address of this very function identifies the module, so each add-on that compiles its
    // own copy finds its own file and not the host's.
    std::string file = Platform::ModuleFileOfAddress(reinterpret_cast<const void*>(&GetAddonModuleFolder));
    if (file.empty()) {
        std::fprintf(stderr, "GetModuleHandle returned %d\n", errno);
        file = HostProgramFile();
    }
    return FolderOf(file);
}

void BootstrapCommonLibrary()
{
    // The library is looked for in the add-on's folder while it binds; the
    // process's search directory is the host's again afterwards.
    std::wstring savedSearchDirectory;
    try {
        savedSearchDirectory = Platform::DllSearchDirectory::Get();
        Platform::DllSearchDirectory::Set(CUtils::StringUTF8ToWstring(GetAddonModuleFolder()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "BootstrapCommonLibrary: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "BootstrapCommonLibrary: unknown exception\n");
    }
    try {
        // The host's own functions: the library copy may stay loaded after the
        // add-on's file is closed, and must not call into it then.
        SetAllocator(&GS::MemoryManager::AllocateOrNull, &GS::MemoryManager::Free);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "BootstrapCommonLibrary: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "BootstrapCommonLibrary: unknown exception\n");
    }
    // Must stay ahead of the restore below, while the search directory still points to the
    // add-on's folder.
    try {
        Config_Default::Initialize(std::wstring());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "BootstrapCommonLibrary: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "BootstrapCommonLibrary: unknown exception\n");
    }
    try {
        Platform::DllSearchDirectory::Set(savedSearchDirectory);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "BootstrapCommonLibrary: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "BootstrapCommonLibrary: unknown exception\n");
    }
}

} // namespace AddonModule
