#pragma once
// The lock that a writer takes on the folder of a file for its read-modify-write
// cycle (Platform::FileUpdateLock): the configuration store, the add-on's module
// files, the files beside a project. Any process that can open the folder (one of
// another user too, where the folder lets it) can hold that lock as long as it
// likes, so the calling thread waits WaitMs at most, and not at all once its stop
// request is raised (on the host's main thread: once the process stops; on a
// thread without a request of its own: the same). A lock not taken is a failed
// write, with nothing written.
#include <cerrno>
#include <string>

#include "Platform/FileReads.h"
#include "Platform/FileReplace.h"

class FolderUpdateLock {
public:
    // The longest wait for a lock that another process holds: far longer than a
    // cycle of ours holds it, short enough that a write on the host's main thread
    // does not hold the host.
    static constexpr int WaitMs = 5000;

    // `path`: a file of the folder, as a UTF-8 file-system path.
    explicit FolderUpdateLock(const std::string& path) : m_lock(path, WaitMs, Platform::StopDescriptorOfThread()) {}

    // 0 when the cycle may run; EWOULDBLOCK when another process holds the lock
    // still, ECANCELED when a stop ended the wait.
    int ErrorNumber() const { return m_lock.ErrorNumber(); }
    // A stop that ended the wait is no error for the user: the caller logs it as
    // an ordinary line and alerts nobody.
    bool EndedByStop() const { return ErrorNumber() == ECANCELED; }
    // Why the cycle may not run, for the log.
    const char* Reason() const
    {
        return EndedByStop() ? "stopping ended the wait for the lock of its folder"
                             : "another process holds the lock of its folder";
    }

private:
    Platform::FileUpdateLock m_lock;
};
