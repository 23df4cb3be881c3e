#include "Platform/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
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

int OpenRegularFile(const std::string& path)
{
    // Opened without waiting for a FIFO's writer, looked at, and only then made to
    // wait for the disk as a reader of a file does.
    const int fd = OpenDescriptor(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status {};
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0)
        return fd;
    ::close(fd);
    errno = error;
    return -1;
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
