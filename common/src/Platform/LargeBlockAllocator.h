#pragma once
// The allocator of containers that grow to many megabytes (a drawing's bytes and
// pairs, a STEP model's record slots and indexes, a terrain's triangulation):
// their storage is a large block (Platform/LargeBlocks.h), so that filling a
// file's worth costs a few hundred page faults instead of tens of thousands.
// Elements constructed without arguments are default-initialised, so a block
// that is filled at once is not cleared first.
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "Platform/LargeBlocks.h"

namespace Platform {

template <typename T>
class TLargeBlockAllocator {
public:
    using value_type = T;

    TLargeBlockAllocator() = default;
    template <typename U>
    TLargeBlockAllocator(const TLargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLargeBlock(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { FreeLargeBlock(block, count * sizeof(T)); }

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
    bool operator==(const TLargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A vector whose storage is one large block.
template <typename T>
using TLargeBlockVector = std::vector<T, TLargeBlockAllocator<T>>;

} // namespace Platform
