#include "support/AllocationCounter.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Plain thread-local values: no initialisation code runs when they are first
// touched, so they are safe to use inside operator new.
thread_local bool t_counting = false;
thread_local long t_count = 0;

void Note()
{
    if (t_counting)
        ++t_count;
}

// The definition that this program's replacement hides.
template <class Function>
Function Next(const char* symbol)
{
    void* found = dlsym(RTLD_NEXT, symbol);
    if (found == nullptr)
        std::abort();
    return reinterpret_cast<Function>(found);
}

using Plain = void* (*)(std::size_t);
using PlainNothrow = void* (*)(std::size_t, const std::nothrow_t&);
using Aligned = void* (*)(std::size_t, std::align_val_t);
using AlignedNothrow = void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&);

} // namespace

namespace korvex::test {

AllocationCounter::AllocationCounter() : m_start(t_count), m_wasCounting(t_counting)
{
    t_counting = true;
}

AllocationCounter::~AllocationCounter()
{
    t_counting = m_wasCounting;
}

long AllocationCounter::Count() const
{
    return t_count - m_start;
}

} // namespace korvex::test

// The replaced allocation functions. The matching deallocation functions are not
// replaced: the blocks come from the next definition and go back to its partner.
void* operator new(std::size_t size)
{
    static const Plain next = Next<Plain>("_Znwm");
    Note();
    return next(size);
}

void* operator new[](std::size_t size)
{
    static const Plain next = Next<Plain>("_Znam");
    Note();
    return next(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept
{
    static const PlainNothrow next = Next<PlainNothrow>("_ZnwmRKSt9nothrow_t");
    Note();
    return next(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    static const PlainNothrow next = Next<PlainNothrow>("_ZnamRKSt9nothrow_t");
    Note();
    return next(size, tag);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    static const Aligned next = Next<Aligned>("_ZnwmSt11align_val_t");
    Note();
    return next(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    static const Aligned next = Next<Aligned>("_ZnamSt11align_val_t");
    Note();
    return next(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    static const AlignedNothrow next = Next<AlignedNothrow>("_ZnwmSt11align_val_tRKSt9nothrow_t");
    Note();
    return next(size, alignment, tag);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    static const AlignedNothrow next = Next<AlignedNothrow>("_ZnamSt11align_val_tRKSt9nothrow_t");
    Note();
    return next(size, alignment, tag);
}
