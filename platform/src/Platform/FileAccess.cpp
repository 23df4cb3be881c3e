#include "Platform/FileAccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {
namespace {

constexpr size_t ReadChunkSize = 64 * 1024;

} // namespace

int OpenDescriptor(const std::string& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = OpenDescriptor(path, O_RDONLY);
    if (fd < 0)
        return false;
    char chunk[ReadChunkSize];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count > 0) {
            bytes.append(chunk, static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return count == 0;
        }
    }
}

} // namespace Platform
