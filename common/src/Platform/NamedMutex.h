#pragma once
// A lock shared by every process of this user that uses the same name: an
// advisory lock (flock) on a file of that name in the runtime folder. Separate
// objects exclude each other also inside one process.
#include <functional>
#include <string>

#include "Library/DLLExport.h"

namespace Platform {

class DLLExport NamedMutex {
public:
    explicit NamedMutex(const std::string& name);
    // Releases the lock when held.
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Waits up to timeoutMs (negative: without limit), or until `abandon` (when
    // given, asked between tries) answers true; false when the time passed, the
    // wait was abandoned or the lock file cannot be opened (also without a
    // runtime folder).
    bool Lock(int timeoutMs, const std::function<bool()>& abandon = nullptr);
    void Unlock();

    // The file that carries the lock.
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    int m_descriptor = -1;
};

// A folder of this user's alone (no one else may write to it), for lock files and
// private run-time files: $XDG_RUNTIME_DIR when it is one, else /tmp/korvex-<uid>
// (created with mode 0700), else, when another user holds that name,
// "Korvex/Runtime-<uid>" in the user's own data folder. Empty when none can be had.
DLLExport std::string RuntimeFolder();

} // namespace Platform
