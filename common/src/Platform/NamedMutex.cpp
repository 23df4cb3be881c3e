#include "Platform/NamedMutex.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/DataFolders.h"
#include "Platform/PrivateFiles.h"

namespace Platform {

namespace {

constexpr int RetryMs = 5;

// A folder of this user (not a link) that no one else may write to: nobody else
// can plant or replace a lock file in it.
bool IsOwnersAlone(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder made private to this user (mode 0700) when it is missing, its
// parents made as needed; false when it is someone else's or open to others.
bool MakePrivate(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return EnsurePrivateFolder(path).empty();
}

} // namespace

std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && IsOwnersAlone(runtime))
        return runtime;
    const std::string user = std::to_string(geteuid());
    const std::string shared = "/tmp/korvex-" + user;
    if (MakePrivate(shared))
        return shared;
    // Another user made that name first: a folder in this user's own data folder,
    // never the shared /tmp itself, where anyone could plant the lock files.
    const std::string data = UserDataFolder();
    const std::string own = data + "/Korvex/Runtime-" + user;
    return !data.empty() && MakePrivate(own) ? own : std::string();
}

NamedMutex::NamedMutex(const std::string& name)
{
    const std::string folder = RuntimeFolder();
    // Without a folder of its own the lock cannot be taken (Lock answers false).
    if (!folder.empty())
        m_path = folder + "/" + name;
}

NamedMutex::~NamedMutex()
{
    Unlock();
}

bool NamedMutex::Lock(int timeoutMs, const std::function<bool()>& abandon)
{
    if (m_descriptor >= 0)
        return true;
    int descriptor = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            m_descriptor = descriptor;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if ((timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) || (abandon && abandon()))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryMs));
    }
    close(descriptor);
    return false;
}

void NamedMutex::Unlock()
{
    if (m_descriptor < 0)
        return;
    flock(m_descriptor, LOCK_UN);
    close(m_descriptor);
    m_descriptor = -1;
}

} // namespace Platform
