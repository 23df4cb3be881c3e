#pragma once
// Files at the level of descriptors: the one open that survives interruption and
// is never inherited by child processes, the one open of a file that exists
// already (which refuses at once, without waiting, whatever is not a regular
// file), the one open of a file to write to (which writes a device, or a FIFO
// that has a reader, where it stands), and the one loop that reads a whole file. Every file the suite reads or
// rewrites in place is opened through here, so that a FIFO or a device in place of
// a file can hold no thread. Paths are UTF-8 file-system paths.
#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// open(2) with O_CLOEXEC added, retried when a signal interrupts it. The
// descriptor, or -1 with errno set. Only for what open must create (O_EXCL) and
// for folders (O_DIRECTORY): any other open goes through OpenRegularFile.
KXPlatformExport int OpenDescriptor(const std::string& path, int flags, mode_t mode = 0666);

// Opens a regular file with the open(2) flags (O_CLOEXEC added; O_CREAT may
// create it; O_TRUNC empties it only once it is known to be regular). Anything
// else at the path is refused at once, without waiting: opening a FIFO would wait
// for its other end, and a device is no file (reading one may never end). The
// descriptor, blocking as usual, or -1 with errno set (EISDIR for a folder, ENXIO
// for a FIFO opened for writing that nobody reads, EINVAL for any other file that
// is not regular). Async-signal-safe, for the crash handlers.
KXPlatformExport int OpenRegularFile(const char* path, int flags = O_RDONLY, mode_t mode = 0666);
KXPlatformExport int OpenRegularFile(const std::string& path, int flags = O_RDONLY, mode_t mode = 0666);

// The same open for a C runtime stream, with a mode as fopen takes it ("rb",
// "wb", "ab+", "wbx", ...). Null with errno set (EINVAL also for a mode fopen
// does not take).
KXPlatformExport FILE* OpenRegularStream(const std::string& path, const char* mode);

// What a write that waits for the reader of a device or a FIFO watches: a
// function that answers, as the wait begins, a descriptor that reads as ready once
// the writing thread is to stop (-1: none; the write then waits for its reader).
using StopSource = int (*)();

// Opens a file to write to it (flags with O_WRONLY or O_RDWR; O_CREAT may create
// it; O_TRUNC empties it only once it is known to be regular). A regular file is
// opened as OpenRegularFile opens it. What else takes bytes where it stands (a
// device such as /dev/null, a FIFO that has a reader) is opened too, without
// waiting, never replaced, and stays non-blocking: WriteEveryByte then waits for
// its reader, watching the stop. A FIFO is opened only to write. Refused at once,
// -1 with errno set: a FIFO that nobody reads (ENXIO), a folder (EISDIR).
KXPlatformExport int OpenFileToWrite(const std::string& path, int flags, mode_t mode = 0666);

// The same open for a C runtime stream with a mode that writes ("wb", "ab",
// "rb+", "wbx", ...): a regular file's stream as OpenRegularStream makes it; the
// writes of any other wait for its reader until the descriptor that `stop`
// answers reads as ready (the write then fails with ECANCELED). Null with errno set.
KXPlatformExport FILE* OpenStreamToWrite(const std::string& path, const char* mode, StopSource stop);

// What reading a whole file came to.
enum class FileRead {
    Read,       // every byte, to the end of the file
    Unreadable, // missing, not a regular file, not permitted, or a read failed (errno tells)
    Stopped,    // the stop was raised while it was read
    OverBound,  // the file holds more bytes than the caller takes
};

// Replaces `bytes` with the whole content of the regular file at `path`, read
// in chunks through short and interrupted reads. The read ends unfinished once
// it has more than `maxBytes`, and between two chunks once `stopDescriptor`
// (unless -1) reads as ready: a regular file's open and reads wait on no other
// process, so only a large file gives a stop anything to end. `bytes` is empty
// unless the answer is Read.
KXPlatformExport FileRead ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes,
    int stopDescriptor);

} // namespace Platform
