/*
 * Brings different spellings of a folder to one comparable form, with an empty string for failure.
 */
#include "Platform/RealFolder.h"

#include <filesystem>
#include <system_error>

namespace Platform {

std::string RealFolder(const std::string& folder)
{
    if (folder.empty())
        return {};
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (!error)
        path = std::filesystem::weakly_canonical(path, error);
    if (error)
        return {};
    // A path that ends in a separator has no file name: "/a/b/" becomes "/a/b", and "/" is its own
    // parent.
    return (path.has_filename() ? path : path.parent_path()).string();
}

} // namespace Platform
