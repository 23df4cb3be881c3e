#include "Diagnostics/AllocatorHook.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace {

// The four values are read by every thread that allocates, while the host's main
// thread may set the terminating flag; atomics make that a defined race.
std::atomic<KXAllocateFunction> g_allocate{nullptr};
std::atomic<KXFreeFunction> g_release{nullptr};
std::atomic<bool> g_defaultAllocatorUsed{false};
std::atomic<bool> g_terminating{false};

// Thrown by a late SetAllocator. Carries a fixed text, so throwing it allocates
// nothing beyond the exception object itself.
class LateAllocatorException : public std::exception {
public:
    const char* what() const noexcept override
    {
        return "Set allocator prior to usw of the library in order to avoid mispamtched alloc/free using default and "
               "custom allocator";
    }
};

} // namespace

void SetAllocator(KXAllocateFunction allocate, KXFreeFunction release)
{
    if (g_defaultAllocatorUsed.load())
        throw LateAllocatorException();
    g_allocate.store(allocate);
    g_release.store(release);
    g_terminating.store(false);
}

void SetProcessTerminating()
{
    g_terminating.store(true);
}

bool IsProcessTerminating()
{
    return g_terminating.load();
}

void* ReplaceableAllocate(size_t size)
{
    if (g_terminating.load())
        return std::malloc(size);
    if (KXAllocateFunction allocate = g_allocate.load())
        return allocate(size);
    g_defaultAllocatorUsed.store(true);
    return std::malloc(size);
}

void ReplaceableFree(void* block)
{
    if (g_terminating.load())
        return;
    if (KXFreeFunction release = g_release.load())
        release(block);
    else
        std::free(block);
}
