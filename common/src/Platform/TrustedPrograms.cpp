#include "Platform/TrustedPrograms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Why the entry with this status is refused; empty when its owner and mode pass.
std::string WhyOwnerOrModeRefused(const struct stat& status)
{
    if (status.st_uid != 0 && status.st_uid != geteuid())
        return "belongs to another user";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "may be written by others";
    return {};
}

std::string WhyFolderRefused(const std::string& folder, bool followLink)
{
    struct stat status {};
    if ((followLink ? stat(folder.c_str(), &status) : lstat(folder.c_str(), &status)) != 0)
        return folder + " cannot be read";
    if (!S_ISDIR(status.st_mode))
        return folder + " is not a folder";
    const std::string reason = WhyOwnerOrModeRefused(status);
    return reason.empty() ? reason : folder + " " + reason;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

namespace Platform {

std::string WhyProgramIsUntrusted(const std::string& root, const std::string& file)
{
    const std::string top = WithoutTrailingSlashes(root);
    const size_t lastSlash = file.rfind('/');
    if (lastSlash == std::string::npos || file.compare(0, top.size(), top) != 0
        || (file.size() > top.size() && file[top.size()] != '/' && top != "/"))
        return file + " does not lie in " + root;
    std::string reason = WhyFolderRefused(top, true);
    // Each folder below the root, up to the file's own.
    for (size_t at = file.find('/', top.size() + 1); reason.empty() && at != std::string::npos && at <= lastSlash;
         at = file.find('/', at + 1))
        reason = WhyFolderRefused(file.substr(0, at), false);
    if (!reason.empty())
        return reason;
    struct stat status {};
    if (lstat(file.c_str(), &status) != 0)
        return file + " cannot be read";
    if (!S_ISREG(status.st_mode))
        return file + " is not a plain file";
    reason = WhyOwnerOrModeRefused(status);
    return reason.empty() ? reason : file + " " + reason;
}

std::string ResolvedPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool PathLiesInside(const std::string& path, const std::string& folder)
{
    const std::string root = ResolvedPath(folder);
    const std::string resolved = ResolvedPath(path);
    if (root.empty() || resolved.empty())
        return false;
    const std::string prefix = root.back() == '/' ? root : root + "/";
    return resolved.size() > prefix.size() && resolved.compare(0, prefix.size(), prefix) == 0;
}

} // namespace Platform
