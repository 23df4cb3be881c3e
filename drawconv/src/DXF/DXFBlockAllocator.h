#pragma once
// The allocator of the large blocks a read keeps: the file's bytes and the pairs
// of each section, as large blocks (Platform/LargeBlocks.h), so that filling a
// file's worth of pairs costs a few hundred page faults instead of tens of
// thousands. Elements constructed without arguments are default-initialised, so
// a byte block that is filled at once is not cleared first.
#include <cstddef>
#include <new>
#include <utility>

#include "Platform/LargeBlocks.h"

template <typename T>
class TDXFBlockAllocator {
public:
    using value_type = T;

    TDXFBlockAllocator() = default;
    template <typename U>
    TDXFBlockAllocator(const TDXFBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(Platform::AllocateLargeBlock(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { Platform::FreeLargeBlock(block, count * sizeof(T)); }

    template <typename U>
    void construct(U* at) noexcept(noexcept(U()))
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }

    template <typename U>
    bool operator==(const TDXFBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};
