#pragma once
// Lets go of one level of a mutex that the current thread holds, for the lifetime
// of the object, and takes it again at the end (for long work done without the
// lock). A thread that held the mutex twice still holds it inside the section.
#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"

namespace MTUtils {

class DLLExport UnlockedSection {
public:
    explicit UnlockedSection(Mutex& mutex);
    ~UnlockedSection();
    UnlockedSection(const UnlockedSection&) = delete;
    UnlockedSection& operator=(const UnlockedSection&) = delete;

private:
    Mutex& m_mutex;
};

} // namespace MTUtils
