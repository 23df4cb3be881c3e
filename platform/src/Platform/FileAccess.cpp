#include "Platform/FileAccess.h"

#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/FileReplace.h"

namespace Platform {
namespace {

constexpr size_t ReadChunkSize = 64 * 1024;

int OpenRetried(const char* path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Why the opened file may not be used: 0 for a regular file.
int RefusalOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errno;
    if (S_ISREG(status.st_mode))
        return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

// Makes the regular file's descriptor wait for the disk as usual, and empties the
// file when asked: 0, or why that failed.
int Settle(int fd, int flags)
{
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return errno;
    if ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0)
        return errno;
    return 0;
}

// The open(2) flags of a C runtime mode, or -1 for a mode fopen does not take.
int FlagsOfMode(const char* mode)
{
    const std::string text(mode);
    const bool update = text.find('+') != std::string::npos;
    const int access = update ? O_RDWR : (text[0] == 'r' ? O_RDONLY : O_WRONLY);
    const int exclusive = text.find('x') != std::string::npos ? O_EXCL : 0;
    switch (text.empty() ? '\0' : text[0]) {
    case 'r':
        return access;
    case 'w':
        return access | O_CREAT | O_TRUNC | exclusive;
    case 'a':
        return access | O_CREAT | O_APPEND | exclusive;
    default:
        return -1;
    }
}

// The mode fdopen takes for a descriptor opened with the flags: it neither
// creates nor truncates.
const char* FdopenMode(int flags)
{
    if ((flags & O_APPEND) != 0)
        return (flags & O_ACCMODE) == O_RDWR ? "a+" : "a";
    if ((flags & O_ACCMODE) == O_RDWR)
        return "r+";
    return (flags & O_ACCMODE) == O_RDONLY ? "r" : "w";
}

// A stream over a descriptor that is not a regular file (a device, a FIFO that
// has a reader), kept non-blocking: its writes wait for the reader watching the stop.
struct InPlaceStream {
    int fd;
    StopSource stop;
};

ssize_t WriteInPlace(void* cookie, const char* data, size_t size)
{
    const auto* stream = static_cast<InPlaceStream*>(cookie);
    // A stream's write function answers 0 for a failure, with errno set.
    return WriteEveryByte(stream->fd, data, size, stream->stop) ? static_cast<ssize_t>(size) : 0;
}

ssize_t ReadInPlace(void* cookie, char* buffer, size_t size)
{
    const ssize_t count = ::read(static_cast<InPlaceStream*>(cookie)->fd, buffer, size);
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : count;
}

int SeekInPlace(void* cookie, off64_t* offset, int whence)
{
    const off64_t moved = ::lseek64(static_cast<InPlaceStream*>(cookie)->fd, *offset, whence);
    if (moved < 0)
        return -1;
    *offset = moved;
    return 0;
}

int CloseInPlace(void* cookie)
{
    auto* stream = static_cast<InPlaceStream*>(cookie);
    const int closed = ::close(stream->fd);
    delete stream;
    return closed;
}

// A C runtime stream over the opened descriptor: a regular file's as fdopen makes
// it, anything else's through InPlaceStream. Null with errno set, the descriptor
// then closed.
FILE* StreamOver(int fd, int flags, StopSource stop)
{
    FILE* file = nullptr;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) {
        auto* stream = new InPlaceStream{fd, stop};
        file = ::fopencookie(stream, FdopenMode(flags), {ReadInPlace, WriteInPlace, SeekInPlace, CloseInPlace});
        if (file == nullptr)
            delete stream;
    } else {
        file = ::fdopen(fd, FdopenMode(flags));
    }
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool IsFifo(const char* path)
{
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool StopRaised(int stopDescriptor)
{
    if (stopDescriptor < 0)
        return false;
    struct pollfd watched = {stopDescriptor, POLLIN, 0};
    return ::poll(&watched, 1, 0) > 0;
}

// The size the file says it has; /proc and /sys files say 0 whatever they hold.
size_t StatedSize(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? static_cast<size_t>(status.st_size) : 0;
}

// Appends the open file's bytes to its end, as ReadWholeFile says. The stop is
// looked at before each chunk that follows a full one: a file read whole by its
// first read is read, stop or not.
FileRead ReadToEnd(int fd, std::string& bytes, size_t maxBytes, int stopDescriptor)
{
    char chunk[ReadChunkSize];
    for (ssize_t count = 0;;) {
        if (count == static_cast<ssize_t>(sizeof chunk) && StopRaised(stopDescriptor))
            return FileRead::Stopped;
        do {
            count = ::read(fd, chunk, sizeof chunk);
        } while (count < 0 && errno == EINTR);
        if (count <= 0)
            return count == 0 ? FileRead::Read : FileRead::Unreadable;
        if (static_cast<size_t>(count) > maxBytes - bytes.size())
            return FileRead::OverBound;
        bytes.append(chunk, static_cast<size_t>(count));
    }
}

} // namespace

int OpenDescriptor(const std::string& path, int flags, mode_t mode)
{
    return OpenRetried(path.c_str(), flags, mode);
}

int OpenRegularFile(const char* path, int flags, mode_t mode)
{
    // Opened without waiting for a FIFO's other end (a writer of one nobody reads
    // is refused with ENXIO), looked at, and only then made to wait for the disk
    // as a reader or writer of a file does.
    const int fd = OpenRetried(path, (flags & ~O_TRUNC) | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    int error = RefusalOf(fd);
    if (error == 0)
        error = Settle(fd, flags);
    if (error == 0)
        return fd;
    ::close(fd);
    errno = error;
    return -1;
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode)
{
    return OpenRegularFile(path.c_str(), flags, mode);
}

FILE* OpenRegularStream(const std::string& path, const char* mode)
{
    const int flags = FlagsOfMode(mode);
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenRegularFile(path, flags);
    return fd < 0 ? nullptr : StreamOver(fd, flags, nullptr);
}

int OpenFileToWrite(const std::string& path, int flags, mode_t mode)
{
    // A FIFO is only written to: opened to read too, it would be its own reader,
    // and its writes would wait for a reader that may never come.
    if ((flags & O_ACCMODE) == O_RDWR && IsFifo(path.c_str()))
        flags = (flags & ~O_ACCMODE) | O_WRONLY;
    // Opened without waiting: a writer of a FIFO that nobody reads is refused
    // with ENXIO. A regular file is then made to wait for the disk as usual;
    // what else takes bytes stays non-blocking, for WriteEveryByte to wait on.
    const int fd = OpenRetried(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    int error = RefusalOf(fd);
    if (error == 0)
        error = Settle(fd, flags);
    else if (error == EINVAL)
        error = 0; // a device or a FIFO that has a reader: written in place
    if (error == 0)
        return fd;
    ::close(fd);
    errno = error;
    return -1;
}

FILE* OpenStreamToWrite(const std::string& path, const char* mode, StopSource stop)
{
    const int flags = FlagsOfMode(mode);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenFileToWrite(path, flags);
    return fd < 0 ? nullptr : StreamOver(fd, flags, stop);
}

FileRead ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes, int stopDescriptor)
{
    bytes.clear();
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return FileRead::Unreadable;
    const size_t size = StatedSize(fd);
    FileRead result = FileRead::OverBound;
    if (size <= maxBytes) {
        bytes.reserve(size);
        result = ReadToEnd(fd, bytes, maxBytes, stopDescriptor);
    }
    const int error = errno;
    ::close(fd);
    if (result != FileRead::Read)
        std::string().swap(bytes);
    errno = error;
    return result;
}

} // namespace Platform
