/*
 * Resolves the asked folder and the run folders to real paths and compares the results as text.
 * The file check makes its path absolute and passes the parent folder to the folder check.
 */
#include "Files/RunFolders.h"

#include <filesystem>
#include <system_error>

#include "Addon/CKorvexUpdater.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/DataFolders.h"
#include "Platform/RealFolder.h"

namespace RunFolders {

bool IsRunFolder(const std::wstring& folder)
{
    const std::string candidate = Platform::RealFolder(NativePath(folder));
    if (candidate.empty())
        return false;
    const std::wstring runFolders[] = {CUtils::GetModuleDirPath(),
        CUtils::StringUTF8ToWstring(Platform::PluginFolder()), CKorvexUpdater().GetUpdateDirectory()};
    // The three folders are asked for at each call, and an empty one is skipped before it is
    // resolved.
    for (const std::wstring& run : runFolders) {
        if (!run.empty() && Platform::RealFolder(NativePath(run)) == candidate)
            return true;
    }
    return false;
}

bool LiesInRunFolder(const std::wstring& file)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(NativePath(file), error);
    return !error && IsRunFolder(WidePath(absolute.parent_path().string()));
}

} // namespace RunFolders
