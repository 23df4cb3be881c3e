/*
 * Writes new content to a uniquely named sibling file, syncs it and renames it over the target, so
 * the target path names either the old content or the complete new one. The open descriptor
 * carries the state: Write needs it, MoveIntoPlace gives it up, and the destructor removes the
 * temporary file only while it is still held. A separate lock on the containing folder lets
 * callers serialise whole read-modify-write cycles; the replacement does not take it itself.
 */
#include "Platform/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "dir/a" gives "dir", "/a" gives "/", and a bare "a" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a fresh temporary file beside the target, with the mode a plain create
// would give (the umask applies); -1 with errno set when none can be created.
int CreateTemporary(const std::string& path, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id separates processes and the counter separates calls; O_EXCL catches any
        // name still taken, and the next attempt uses a new number.
        temporary = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// An existing target keeps its permission bits.
bool KeepMode(int fd, const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return true;
    return ::fchmod(fd, info.st_mode & 07777) == 0;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes, int& errorNumber)
{
    FileBeside file(path);
    const bool ok = file.Write(bytes.data(), bytes.size()) && file.MoveIntoPlace(ExistingFile::Replace);
    errorNumber = file.ErrorNumber();
    return ok;
}

FileBeside::FileBeside(std::string path)
    : m_path(std::move(path))
{
    if (m_path.empty() || m_path.back() == '/') {
        m_errorNumber = ENOENT;
        return;
    }
    m_fd = CreateTemporary(m_path, m_temporary);
    if (m_fd < 0)
        m_errorNumber = errno;
}

FileBeside::~FileBeside()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    ::unlink(m_temporary.c_str());
}

bool FileBeside::Fail()
{
    m_errorNumber = errno;
    return false;
}

bool FileBeside::Write(const void* data, size_t size)
{
    if (m_fd < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (written < size) {
        const ssize_t count = ::write(m_fd, bytes + written, size - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Fail();
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

bool FileBeside::MoveIntoPlace(ExistingFile existing)
{
    if (m_fd < 0)
        return false;
    // Synced before the rename, or a crash could leave the target's name on incomplete data.
    if (!KeepMode(m_fd, m_path) || ::fsync(m_fd) != 0)
        return Fail();
    const int fd = m_fd;
    // Cleared first, so the destructor neither closes the descriptor again nor unlinks the
    // temporary name.
    m_fd = -1;
    if (::close(fd) != 0 || ::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        // Records errno before unlink can overwrite it.
        Fail();
        ::unlink(m_temporary.c_str());
        return false;
    }
    // Makes the rename itself durable; the result is not checked, as the target is already
    // replaced.
    SyncFolder(FolderOf(m_path));
    return true;
}

FileUpdateLock::FileUpdateLock(const std::string& path)
    : m_fd(path.empty() ? -1 : ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

FileUpdateLock::~FileUpdateLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace Platform
