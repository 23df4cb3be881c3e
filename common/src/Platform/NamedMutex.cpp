#include "Platform/NamedMutex.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int RetryMs = 5;

bool IsOwnFolder(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

} // namespace

std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && IsOwnFolder(runtime))
        return runtime;
    std::string folder = "/tmp/korvex-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "/tmp";
    // A folder of that name made by someone else is not trusted.
    return IsOwnFolder(folder) ? folder : std::string("/tmp");
}

NamedMutex::NamedMutex(const std::string& name)
    : m_path(RuntimeFolder() + "/" + name)
{
}

NamedMutex::~NamedMutex()
{
    Unlock();
}

bool NamedMutex::Lock(int timeoutMs)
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
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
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
