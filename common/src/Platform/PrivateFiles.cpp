#include "Platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/FileAccess.h"

namespace Platform {

namespace {

constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;
constexpr mode_t OthersBits = 0077;

// Why an existing path is not a folder of ours (whoever else may reach it);
// empty when it is one, with what was found in `status`.
std::string OwnFolderProblem(const std::string& path, struct stat& status)
{
    if (lstat(path.c_str(), &status) != 0)
        return std::string("cannot be examined: ") + std::strerror(errno);
    if (S_ISLNK(status.st_mode))
        return "is a link";
    if (!S_ISDIR(status.st_mode))
        return "is not a folder";
    if (status.st_uid != geteuid())
        return "belongs to another user";
    return {};
}

// Why an existing path is not a private folder of ours; empty when it is one.
std::string FolderProblem(const std::string& path)
{
    struct stat status {};
    std::string problem = OwnFolderProblem(path, status);
    if (problem.empty() && (status.st_mode & OthersBits) != 0)
        problem = "is open to other users";
    return problem;
}

} // namespace

unsigned int CurrentUserId()
{
    return static_cast<unsigned int>(geteuid());
}

std::string EnsurePrivateFolder(const std::string& path)
{
    // mkdir never follows a link at the name, and the umask may only take bits away.
    if (mkdir(path.c_str(), FolderMode) != 0 && errno != EEXIST)
        return std::string("cannot be created: ") + std::strerror(errno);
    return FolderProblem(path);
}

std::string MakeFolderPrivate(const std::string& path)
{
    if (mkdir(path.c_str(), FolderMode) != 0 && errno != EEXIST)
        return std::string("cannot be created: ") + std::strerror(errno);
    struct stat status {};
    std::string problem = OwnFolderProblem(path, status);
    if (problem.empty() && (status.st_mode & OthersBits) != 0 && chmod(path.c_str(), FolderMode) != 0)
        problem = std::string("cannot be closed to other users: ") + std::strerror(errno);
    return problem;
}

int CreatePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), FolderMode) != 0)
        return errno;
    return 0;
}

int CreatePrivateFile(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FileMode);
    if (descriptor < 0)
        return errno;
    close(descriptor);
    return 0;
}

bool MakeOwnerExecutable(const std::string& path)
{
    return chmod(path.c_str(), FolderMode) == 0;
}

} // namespace Platform

namespace Platform {

int ReadPrivateFile(const std::string& path, std::string& content, size_t maxBytes)
{
    content.clear();
    // A link, a folder or any other file that is not regular is not private.
    const int file = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (file < 0)
        return errno == ELOOP || errno == EISDIR || errno == EINVAL ? EPERM : errno;
    struct stat status {};
    int result = 0;
    if (fstat(file, &status) != 0)
        result = errno;
    else if (status.st_uid != geteuid() || (status.st_mode & 0777) != FileMode)
        result = EPERM;
    else if (static_cast<unsigned long long>(status.st_size) > maxBytes)
        result = EFBIG;
    char buffer[4096];
    ssize_t count = 0;
    while (result == 0 && (count = read(file, buffer, sizeof buffer)) != 0) {
        if (count < 0)
            result = errno;
        else if (content.size() + static_cast<size_t>(count) > maxBytes)
            result = EFBIG; // it grew while it was read
        else
            content.append(buffer, static_cast<size_t>(count));
    }
    close(file);
    if (result != 0)
        content.clear();
    return result;
}

std::string CreatePrivateTemporaryFolder(const std::string& pattern)
{
    std::string name = pattern;
    // mkdtemp makes the folder with mode 0700.
    return mkdtemp(name.data()) != nullptr ? name : std::string();
}

} // namespace Platform
