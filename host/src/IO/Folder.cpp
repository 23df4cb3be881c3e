/*
 * Creates, checks and lists folders through std::filesystem, answering with host error codes.
 */
#include "IO/Folder.h"

#include <filesystem>
#include <map>

#include "Api/ErrorCodes.h"

namespace IO {

GSErrCode Folder::Create(const Location& location)
{
    std::error_code error;
    std::filesystem::create_directories(location.ToUtf8Path(), error);
    // An existing folder makes create_directories return false without an error, so Exists decides
    // and not that result.
    return !error && Exists(location) ? NoError : APIERR_GENERAL;
}

bool Folder::Exists(const Location& location)
{
    std::error_code error;
    return !location.IsEmpty() && std::filesystem::is_directory(location.ToUtf8Path(), error);
}

GSErrCode Folder::Enumerate(const Location& location, const std::function<void(const Name&, bool isFolder)>& visit)
{
    std::error_code error;
    // Directory iteration has no set order, so the map sorts the names. Collecting first also
    // means a listing that fails midway never calls `visit`.
    std::map<std::string, bool> entries;
    for (std::filesystem::directory_iterator it(location.ToUtf8Path(), error), end; !error && it != end; it.increment(error))
        entries[it->path().filename().string()] = it->is_directory();
    if (error)
        return APIERR_GENERAL;
    for (const auto& [name, isFolder] : entries)
        visit(Name(GS::UniString::FromUtf8(name)), isFolder);
    return NoError;
}

} // namespace IO
