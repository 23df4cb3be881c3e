#pragma once
// Writing files so that nobody ever sees one half written: the bytes go to a
// temporary file beside the target, which is flushed to disk and then moved into
// place (replacing what was there, or only where nothing is yet), after which the
// folder is flushed too so that the move survives a crash. A failure at any step
// leaves the target as it was and removes the temporary file.
//
// Also here: the one loop that writes every byte of a buffer to a descriptor, and
// the lock that serialises read-modify-write cycles of files in one folder.
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/FileAccess.h"
#include "Platform/PlatformExport.h"

namespace Platform {

// Writes all `size` bytes, resuming after interrupted and short writes. A
// descriptor kept non-blocking (a device or a FIFO that OpenFileToWrite opened)
// is waited for while it takes nothing, until the descriptor that `stop` (unless
// null) answers reads as ready: the write then fails with ECANCELED; its reader
// gone gives EPIPE, never SIGPIPE. False with errno set when a write fails (EIO
// when one writes nothing). Async-signal-safe for a regular file's descriptor:
// it then calls nothing but fcntl() and write(), so crash handlers may use it.
KXPlatformExport bool WriteEveryByte(int fd, const void* data, size_t size, StopSource stop = nullptr);

// One write(2) that answers EPIPE where the reader of a pipe or FIFO has gone,
// instead of ending the process with SIGPIPE (the signal, raised with EPIPE or
// beside a part written, is taken here).
KXPlatformExport ssize_t WriteWithoutPipeSignal(int fd, const void* data, size_t size);

// What moving a finished file into place does to a file already at the target.
enum class ExistingFile {
    Replace, // the target is replaced in one step
    Keep,    // the target stays; the move fails with EEXIST
};

// What a failed move does with the finished temporary file.
enum class FailedMove {
    RemoveTemporary, // nothing is left behind
    KeepTemporary,   // the written file stays beside the target, for the caller
};

// A new file written beside its final path and moved into place once complete.
// Until MoveIntoPlace succeeds, destroying it closes and removes the temporary
// file, so an abandoned or failed write leaves nothing behind (unless a failed
// move was asked to keep it).
//
// Permission bits: when `permissions` is given the file gets exactly those;
// otherwise the bits of the file at the path when one exists, else those of a
// plain create (0666 less the umask). They are set before any byte is written.
class KXPlatformExport FileBeside {
public:
    // Opens a fresh temporary file beside `path`, named after it.
    explicit FileBeside(std::string path, std::optional<mode_t> permissions = std::nullopt);
    // The same with the caller's name for the temporary file (in the target's
    // folder), created exclusively: ErrorNumber() is EEXIST when it is taken.
    FileBeside(std::string path, std::string temporary, std::optional<mode_t> permissions = std::nullopt);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    // Whether the temporary file is open for writing.
    bool IsOpen() const { return m_fd >= 0; }
    // The C runtime's error number of the step that failed; 0 while none did.
    int ErrorNumber() const { return m_error; }

    bool Write(const void* data, size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Sets the file's access and modification times; call it after the last Write.
    bool SetTimes(const struct timespec& accessed, const struct timespec& modified);
    // Flushes the written bytes to disk and closes the file. Every WriteBehindBytes
    // written start on their way to the disk at once, so that a file written in
    // steps (while its writer still makes the rest) is mostly there when Finish
    // flushes it.
    bool Finish();
    // Finishes when not done yet, moves the file to its path and flushes the
    // folder. False when any of it fails: the target is then unchanged and the
    // temporary file removed, except after a failed move with KeepTemporary.
    bool MoveIntoPlace(ExistingFile existing, FailedMove failedMove = FailedMove::RemoveTemporary);

    static constexpr uint64_t WriteBehindBytes = 1 << 20;

private:
    void Open(std::optional<mode_t> permissions);
    // Starts the disk's writing of what was written since the last start, once
    // there are WriteBehindBytes of it.
    void StartWriteBack();
    void Discard();
    bool Fail(int error);
    bool NotOpen();

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    int m_error = 0;
    uint64_t m_written = 0;     // bytes written
    uint64_t m_writtenBack = 0; // bytes whose writing to the disk was started
    bool m_created = false;  // the temporary file is ours and has not been moved
    bool m_finished = false; // flushed and closed
};

struct WholeFileOptions {
    ExistingFile existing = ExistingFile::Replace;
    // Exact permission bits of the new file; unset, as FileBeside says.
    std::optional<mode_t> permissions;
};

// Writes the bytes as the whole content of the file at `path` through a
// FileBeside. Returns false with the C runtime's error number in errorNumber
// when anything fails (EEXIST when ExistingFile::Keep finds a file there); the
// old file is then unchanged and no temporary file is left behind.
KXPlatformExport bool WriteWholeFile(const std::string& path, std::string_view bytes, const WholeFileOptions& options,
    int& errorNumber);

// While it lives, holds an exclusive advisory lock on the folder that contains the
// file, so that read-modify-write cycles of files in that folder by this and other
// processes (and other copies of the library) do not overlap.
//
// Any process that can open the folder can hold that lock as long as it likes, so
// the wait for it is bounded: it ends after waitMs (0 or less: one try), or at once
// when stopDescriptor (unless -1) reads as ready. The lock is then not held, and
// ErrorNumber tells the caller, who must leave the cycle undone, why: EWOULDBLOCK
// when another still holds it, ECANCELED when the stop came first. When the folder
// cannot be opened it holds nothing and the cycle runs unguarded (ErrorNumber 0).
class KXPlatformExport FileUpdateLock {
public:
    FileUpdateLock(const std::string& path, int waitMs, int stopDescriptor);
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock&) = delete;
    FileUpdateLock& operator=(const FileUpdateLock&) = delete;

    // 0 when the cycle may run, else why it may not.
    int ErrorNumber() const { return m_error; }

    // Between two tries for a lock that another holds, the wait watches the stop.
    static constexpr int RetryMs = 20;

private:
    // Gives the folder up without its lock.
    void GiveUp(int error);

    int m_fd;
    int m_error = 0;
};

} // namespace Platform
