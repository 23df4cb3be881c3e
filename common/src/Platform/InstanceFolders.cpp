#include "Platform/InstanceFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "Platform/SecureRandom.h"

namespace Platform {
namespace {

constexpr int MakeAttempts = 10;

// The folder this instance holds, with the descriptor that holds its lock.
struct HeldFolder {
    std::string parent;
    std::string path;
    int descriptor = -1;
};

// This copy's held folder, guarded: the library's threads all ask for it.
struct Holding {
    std::mutex mutex;
    HeldFolder folder;
};

Holding& Held()
{
    static Holding holding;
    return holding;
}

// The process id and a random part: unique among the instances of the machine,
// and the id tells a person whose folder it is.
const std::string& InstanceName()
{
    static const std::string name = [] {
        uint32_t random = 0;
        SecureRandomBytes(&random, sizeof random);
        char text[9];
        for (int i = 7; i >= 0; --i, random >>= 4)
            text[i] = "0123456789abcdef"[random & 0xF];
        text[8] = '\0';
        return std::to_string(::getpid()) + "-" + text;
    }();
    return name;
}

// Opens the folder (not a link to one) and takes its lock without waiting; -1
// when it cannot be opened or another instance holds the lock.
int LockFolder(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            ::close(descriptor);
            return -1;
        }
    }
    return descriptor;
}

// Whether the path still names the folder the descriptor has open: a cleaner may
// have removed a folder between its making and its locking.
bool StillThere(int descriptor, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

void Release(HeldFolder& held)
{
    if (held.descriptor >= 0)
        ::close(held.descriptor);
    held = HeldFolder();
}

} // namespace

std::string OwnInstanceFolder(const std::string& parent)
{
    Holding& holding = Held();
    const std::lock_guard<std::mutex> guard(holding.mutex);
    HeldFolder& held = holding.folder;
    const std::string path = parent + (parent.empty() || parent.back() == '/' ? "" : "/") + InstanceName();
    if (held.descriptor >= 0 && held.parent == parent && StillThere(held.descriptor, path))
        return path;
    Release(held);
    for (int attempt = 0; attempt < MakeAttempts; ++attempt) {
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            break;
        const int descriptor = LockFolder(path);
        if (descriptor >= 0 && StillThere(descriptor, path)) {
            held = HeldFolder{parent, path, descriptor};
            break;
        }
        if (descriptor >= 0)
            ::close(descriptor);
        ::usleep(1000); // a cleaner is removing the folder just made
    }
    return path;
}

void RemoveEndedInstances(const std::string& parent)
{
    DIR* folder = ::opendir(parent.c_str());
    if (folder == nullptr)
        return;
    const std::string own = InstanceName();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == own)
            continue;
        const std::string path = parent + "/" + name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0)
            continue;
        if (!S_ISDIR(status.st_mode)) {
            ::unlink(path.c_str());
            continue;
        }
        const int descriptor = LockFolder(path);
        if (descriptor < 0)
            continue; // in use
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        ::close(descriptor);
    }
    ::closedir(folder);
}

} // namespace Platform
