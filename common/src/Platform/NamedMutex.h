#pragma once
// A lock shared by every process of this user that uses the same name: an
// advisory lock (flock) on a file of that name in the runtime folder. Separate
// objects exclude each other also inside one process.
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

    // Waits up to timeoutMs (negative: without limit); false when the time passed
    // or the lock file cannot be opened.
    bool Lock(int timeoutMs);
    void Unlock();

    // The file that carries the lock.
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    int m_descriptor = -1;
};

// $XDG_RUNTIME_DIR when it names a folder, else a folder of this user under /tmp
// (created with mode 0700).
DLLExport std::string RuntimeFolder();

} // namespace Platform
