#include "Platform/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "Platform/FileAccess.h"

namespace Platform {
namespace {

constexpr int TemporaryNameAttempts = 100;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int CreateNewFile(const std::string& path, mode_t mode)
{
    return OpenDescriptor(path, O_WRONLY | O_CREAT | O_EXCL, mode);
}

// The temporary files beside `path` are named path + TemporaryMark + the
// writer's process id + "_" + a count.
constexpr const char* TemporaryMark = ".tmp";

// Whether the entry of the folder is a temporary file that a write of `path` by
// a process that has ended left behind (half written when it was killed).
bool IsLeftTemporary(std::string_view entry, std::string_view name)
{
    const std::string_view mark = TemporaryMark;
    if (entry.size() <= name.size() + mark.size() || entry.substr(0, name.size()) != name
        || entry.substr(name.size(), mark.size()) != mark)
        return false;
    const std::string_view rest = entry.substr(name.size() + mark.size());
    pid_t writer = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
    return error == std::errc() && end != rest.data() && *end == '_' && writer > 0 && writer != ::getpid()
        && ::kill(writer, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that ended processes left beside `path`.
void RemoveLeftTemporaries(const std::string& path)
{
    DIR* folder = ::opendir(FolderOf(path).c_str());
    if (folder == nullptr)
        return;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    while (const dirent* entry = ::readdir(folder)) {
        if (IsLeftTemporary(entry->d_name, name))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// Creates a fresh temporary file named after the target; -1 with errno set when
// none can be created.
int CreateTemporary(const std::string& path, mode_t mode, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        temporary = path + TemporaryMark + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
        const int fd = CreateNewFile(temporary, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The exact bits the new file must get: those asked for, else an existing
// regular target's; unset when a plain create's are right. What else stands at
// the path (a FIFO, a device) is replaced, and its bits (a device's 0666) are no
// file's to keep.
std::optional<mode_t> ExactPermissions(const std::string& path, std::optional<mode_t> permissions)
{
    if (permissions)
        return *permissions & 07777;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return std::nullopt;
}

// Without replacing, the move fails with EEXIST where anything has the name. File
// systems that cannot rename that way (EINVAL) get a second name for the file
// instead, which fails in the same case.
bool MoveFile(const std::string& from, const std::string& to, ExistingFile existing)
{
    if (existing == ExistingFile::Replace)
        return ::rename(from.c_str(), to.c_str()) == 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if ((errno != EINVAL && errno != ENOSYS) || ::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// The folder's entry for a moved file reaches the disk only with the folder.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Waits up to waitMs for the stop descriptor (-1: none) to read as ready; true
// when it did.
bool StopArrives(int stopDescriptor, int waitMs)
{
    pollfd watched{stopDescriptor, POLLIN, 0};
    return ::poll(&watched, stopDescriptor >= 0 ? 1 : 0, waitMs) > 0;
}

// Waits until the descriptor takes bytes again (or its reader has gone, which
// the next write tells), or until the stop's descriptor reads as ready: false
// then, with errno ECANCELED.
bool AwaitReader(int fd, StopSource stop)
{
    const int stopDescriptor = stop != nullptr ? stop() : -1;
    pollfd watched[2] = {{fd, POLLOUT, 0}, {stopDescriptor, POLLIN, 0}};
    while (::poll(watched, stopDescriptor >= 0 ? 2 : 1, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    if (stopDescriptor >= 0 && watched[1].revents != 0) {
        errno = ECANCELED;
        return false;
    }
    return true;
}

} // namespace

ssize_t WriteWithoutPipeSignal(int fd, const void* data, size_t size)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    // The signal this write raised is taken before unblocking: with EPIPE, or
    // beside a part written when the reader went meanwhile.
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

bool WriteEveryByte(int fd, const void* data, size_t size, StopSource stop)
{
    // Only a descriptor kept non-blocking (a device, a FIFO) has a reader to wait
    // for, or to lose.
    const int flags = ::fcntl(fd, F_GETFL);
    const bool inPlace = flags >= 0 && (flags & O_NONBLOCK) != 0;
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = inPlace ? WriteWithoutPipeSignal(fd, next, size) : ::write(fd, next, size);
        if (written > 0) {
            next += written;
            size -= static_cast<size_t>(written);
        } else if (written == 0) {
            errno = EIO;
            return false;
        } else if (inPlace && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!AwaitReader(fd, stop))
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

FileBeside::FileBeside(std::string path, std::optional<mode_t> permissions)
    : m_path(std::move(path))
{
    Open(permissions);
}

FileBeside::FileBeside(std::string path, std::string temporary, std::optional<mode_t> permissions)
    : m_path(std::move(path))
    , m_temporary(std::move(temporary))
{
    Open(permissions);
}

FileBeside::~FileBeside()
{
    Discard();
}

void FileBeside::Open(std::optional<mode_t> permissions)
{
    if (m_path.empty() || m_path.back() == '/' || (!m_temporary.empty() && m_temporary.back() == '/')) {
        m_error = ENOENT;
        return;
    }
    const std::optional<mode_t> exact = ExactPermissions(m_path, permissions);
    // Created with no more than its final bits, so no other user can open it meanwhile.
    const mode_t createMode = exact ? *exact & 0777 : 0666;
    // A write killed midway leaves its temporary file; the next write of the path clears it.
    if (m_temporary.empty())
        RemoveLeftTemporaries(m_path);
    m_fd = m_temporary.empty() ? CreateTemporary(m_path, createMode, m_temporary)
                               : CreateNewFile(m_temporary, createMode);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    m_created = true;
    if (exact && ::fchmod(m_fd, *exact) != 0)
        Fail(errno);
}

// Closes the temporary file and removes it when it is ours and not moved.
void FileBeside::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_created) {
        ::unlink(m_temporary.c_str());
        m_created = false;
    }
}

bool FileBeside::Fail(int error)
{
    m_error = error;
    Discard();
    return false;
}

bool FileBeside::NotOpen()
{
    if (m_error == 0)
        m_error = EBADF;
    return false;
}

bool FileBeside::Write(const void* data, size_t size)
{
    if (!IsOpen())
        return NotOpen();
    if (!WriteEveryByte(m_fd, data, size))
        return Fail(errno);
    m_written += size;
    StartWriteBack();
    return true;
}

void FileBeside::StartWriteBack()
{
    if (m_written - m_writtenBack < WriteBehindBytes)
        return;
    // Only a start: the disk takes the bytes while more are written, and Finish's
    // flush waits for the rest. A failure here changes nothing (Finish flushes all).
    ::sync_file_range(m_fd, static_cast<off_t>(m_writtenBack), static_cast<off_t>(m_written - m_writtenBack),
        SYNC_FILE_RANGE_WRITE);
    m_writtenBack = m_written;
}

bool FileBeside::SetTimes(const struct timespec& accessed, const struct timespec& modified)
{
    if (!IsOpen())
        return NotOpen();
    const struct timespec times[2] = {accessed, modified};
    if (::futimens(m_fd, times) == 0)
        return true;
    m_error = errno;
    return false;
}

bool FileBeside::Finish()
{
    if (m_finished)
        return true;
    if (!IsOpen())
        return NotOpen();
    if (::fsync(m_fd) != 0)
        return Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return Fail(errno);
    m_finished = true;
    return true;
}

bool FileBeside::MoveIntoPlace(ExistingFile existing, FailedMove failedMove)
{
    if (!Finish())
        return false;
    if (!m_created)
        return NotOpen();
    if (!MoveFile(m_temporary, m_path, existing)) {
        const int error = errno;
        if (failedMove == FailedMove::KeepTemporary)
            m_created = false; // the caller's now
        return Fail(error);
    }
    m_created = false;
    SyncFolder(FolderOf(m_path));
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, const WholeFileOptions& options, int& errorNumber)
{
    FileBeside file(path, options.permissions);
    const bool written = file.Write(bytes) && file.MoveIntoPlace(options.existing);
    errorNumber = written ? 0 : file.ErrorNumber();
    return written;
}

FileUpdateLock::FileUpdateLock(const std::string& path, int waitMs, int stopDescriptor)
    : m_fd(path.empty() ? -1 : ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    using Clock = std::chrono::steady_clock;
    if (m_fd < 0)
        return;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    // flock cannot wait for a moment or a descriptor: tries without waiting, with
    // the stop watched in between.
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            GiveUp(0); // a folder that takes no lock: unguarded, as before
            return;
        }
        // Rounded up, so that the wait never gives up just before its moment.
        const long long left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            GiveUp(EWOULDBLOCK);
            return;
        }
        if (StopArrives(stopDescriptor, static_cast<int>(std::min<long long>(left, RetryMs)))) {
            GiveUp(ECANCELED);
            return;
        }
    }
}

void FileUpdateLock::GiveUp(int error)
{
    ::close(m_fd);
    m_fd = -1;
    m_error = error;
}

FileUpdateLock::~FileUpdateLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace Platform
