#include "Files/RunFolders.h"

#include <filesystem>
#include <system_error>

#include "Addon/CKorvexUpdater.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/DataFolders.h"

namespace RunFolders {
namespace {

// The path made absolute, its existing part's links resolved, without a trailing
// separator; empty when it cannot be told.
std::filesystem::path RealFolder(const std::wstring& folder)
{
    if (folder.empty())
        return {};
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(NativePath(folder), error);
    if (!error)
        path = std::filesystem::weakly_canonical(path, error);
    if (error)
        return {};
    return path.has_filename() ? path : path.parent_path();
}

} // namespace

bool IsRunFolder(const std::wstring& folder)
{
    const std::filesystem::path candidate = RealFolder(folder);
    if (candidate.empty())
        return false;
    const std::wstring runFolders[] = {CUtils::GetModuleDirPath(),
        CUtils::StringUTF8ToWstring(Platform::PluginFolder()), CKorvexUpdater().GetUpdateDirectory()};
    for (const std::wstring& run : runFolders) {
        if (!run.empty() && RealFolder(run) == candidate)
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
