#include "MTUtils/Mutex.h"

#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace MTUtils {
namespace {

// Out of line so that the throw leaves the destructor as an exception (which the
// destructor does not let pass: the process ends with its message).
[[gnu::noinline]] void ReportStillHeld()
{
    throw KXException(0, "Destroying still held mutex");
}

} // namespace

Mutex::Mutex() = default;

Mutex::~Mutex()
{
    if (Depth() != 0)
        ReportStillHeld();
}

void Mutex::Lock()
{
    m_section.lock();
    m_owner.store(CUtils::GetCurrentThreadId(), std::memory_order_relaxed);
    m_depth.fetch_add(1, std::memory_order_relaxed);
}

void Mutex::Unlock()
{
    m_depth.fetch_sub(1, std::memory_order_relaxed);
    m_section.unlock();
}

} // namespace MTUtils
