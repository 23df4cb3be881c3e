#pragma once
// A condition variable that works with MTUtils::Mutex.
#include <condition_variable>

#include "Library/DLLExport.h"
#include "MTUtils/Mutex.h"

namespace MTUtils {

class DLLExport CondVar {
public:
    CondVar();
    ~CondVar();
    CondVar(const CondVar&) = delete;
    CondVar& operator=(const CondVar&) = delete;

    // Waits for a wake-up with `mutex` held exactly once by the caller; a negative
    // time-out waits without limit. True on a wake-up (spurious ones included, so
    // callers test their condition in a loop), false on time-out. Afterwards the
    // mutex is held again with its depth as before and the caller as owner.
    bool Wait(Mutex& mutex, int timeoutMs);
    // Wakes one waiter.
    void Notify();
    // Wakes every waiter.
    void Broadcast();

private:
    std::condition_variable_any m_condition;
};

} // namespace MTUtils
