/*
 * Waits on and signals a condition while keeping the depth and owner that Mutex records in step
 * with the real lock.
 */
#include "MTUtils/CondVar.h"

#include <chrono>

#include "Library/utils.h"

namespace MTUtils {

CondVar::CondVar() = default;
CondVar::~CondVar() = default;

bool CondVar::Wait(Mutex& mutex, int timeoutMs)
{
    // The condition unlocks m_section directly and not through Mutex::Unlock, so the depth is
    // cleared here, before another thread can lock and count up from it.
    int depth = mutex.m_depth.exchange(0, std::memory_order_relaxed);
    bool woken = true;
    // The caller holds the section once: waiting releases exactly that level.
    if (timeoutMs < 0)
        m_condition.wait(mutex.m_section);
    else
        woken = m_condition.wait_for(mutex.m_section, std::chrono::milliseconds(timeoutMs)) == std::cv_status::no_timeout;
    mutex.m_depth.store(depth, std::memory_order_relaxed);
    mutex.m_owner.store(CUtils::GetCurrentThreadId(), std::memory_order_relaxed);
    return woken;
}

void CondVar::Notify()
{
    m_condition.notify_one();
}

void CondVar::Broadcast()
{
    m_condition.notify_all();
}

} // namespace MTUtils
