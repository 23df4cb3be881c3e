#include "MTUtils/RunnableThread.h"

#include "Diagnostics/CrashGuard.h"

namespace MTUtils {

RunnableThread::RunnableThread() : Thread(&RunnableThread::RunBody, this, false)
{
}

RunnableThread::~RunnableThread() = default;

void RunnableThread::RunBody(void* self)
{
    // Guarded once more inside the thread's own guard.
    RunCrashGuarded([self] { static_cast<RunnableThread*>(self)->Run(); });
}

} // namespace MTUtils
