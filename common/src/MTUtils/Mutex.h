#pragma once
// A recursive mutex that keeps its lock depth and the thread that last acquired it.
// It is taken and released only through LockedSection, UnlockedSection and
// CondVar::Wait.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "Library/DLLExport.h"

namespace MTUtils {

class DLLExport Mutex {
public:
    Mutex();
    // Destroying a mutex that is still held is a fatal programming error: the
    // process ends ("Destroying still held mutex").
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Acquisitions not yet released by the current holder.
    int Depth() const { return m_depth.load(std::memory_order_relaxed); }
    // The thread that last acquired the mutex (not cleared on release).
    int64_t Owner() const { return m_owner.load(std::memory_order_relaxed); }

private:
    friend class LockedSection;
    friend class UnlockedSection;
    friend class CondVar;

    // One level more, owner = the current thread.
    void Lock();
    // One level less; the owner stays recorded.
    void Unlock();

    std::recursive_mutex m_section;
    std::atomic<int64_t> m_owner{0};
    std::atomic<int> m_depth{0};
};

} // namespace MTUtils
