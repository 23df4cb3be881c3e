#pragma once
// A private data root for one fuzz process: the library's data folder (protected
// data keys, configuration, logs) points here, never at the real home folder, and
// the folder is removed when the process ends. It lies in the memory file system
// where there is one: the code under test writes its files durably (flushed to
// the disk, the folder too), which on a disk costs more than the input's parsing.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline const std::filesystem::path& FuzzDataRoot()
{
    // Never destroyed, so the removal at exit still has the path.
    static const std::filesystem::path* root = [] {
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path base
            = access(memory.c_str(), W_OK | X_OK) == 0 ? memory : std::filesystem::temp_directory_path();
        std::string pattern = (base / "korvex-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            abort();
        setenv("KORVEX_PROGRAMDATA", pattern.c_str(), 1);
        return new std::filesystem::path(pattern);
    }();
    static const bool removedAtExit = [] {
        return atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*root, ignored);
        }) == 0;
    }();
    (void)removedAtExit;
    return *root;
}
