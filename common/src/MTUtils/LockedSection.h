#pragma once
// Holds a mutex for the lifetime of the object (recursively: the same thread may
// nest sections on one mutex).
#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"

namespace MTUtils {

class DLLExport LockedSection {
public:
    explicit LockedSection(Mutex& mutex);
    ~LockedSection();
    LockedSection(const LockedSection&) = delete;
    LockedSection& operator=(const LockedSection&) = delete;

private:
    Mutex& m_mutex;
};

} // namespace MTUtils
