/*
 * Routes the class's forms of new and delete through ReplaceableAllocate and ReplaceableFree.
 * Plain forms hand out the hook's block itself, while aligned forms hand out an address inside a
 * larger block. The two layouts must not be mixed: memory from an aligned new has to go back
 * through an aligned delete, which reads the block's address from the slot before the object. The
 * throwing forms are the same helpers wrapped in OrThrow.
 */
#include "Diagnostics/KXHookedObject.h"

#include <cstdint>

#include "Diagnostics/AllocatorHook.h"

namespace {

// A request of zero bytes still gets a distinct block.
void* AllocatePlain(std::size_t size) noexcept
{
    return ReplaceableAllocate(size == 0 ? 1 : size);
}

// The hook promises only the alignment of the installed allocator, so an
// over-aligned object is placed inside a larger block, and the address of that
// block is kept just before the object for the release.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    const std::size_t align = static_cast<std::size_t>(alignment);
    // Room for the stored address plus the longest step to the next boundary: with 8-byte pointers
    // and an alignment of 32 that is 31 + 8 = 39 bytes.
    const std::size_t extra = align - 1 + sizeof(void*);
    // Without this test the sum could wrap round and ask for a block far too small.
    if (size > SIZE_MAX - extra)
        return nullptr;
    void* block = ReplaceableAllocate(size + extra);
    if (block == nullptr)
        return nullptr;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
    // Rounds up to a multiple of the alignment, which must be a power of two. A block at 0x1008
    // with alignment 32 gives first = 0x1010 and the object at 0x1020; the slot at 0x1018 still
    // lies inside the block.
    void* object = reinterpret_cast<void*>((first + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1));
    static_cast<void**>(object)[-1] = block;
    return object;
}

// A null pointer reaches no release function.
void FreePlain(void* block) noexcept
{
    if (block != nullptr)
        ReplaceableFree(block);
}

// Null is tested first because the slot before the object is read here.
void FreeAligned(void* object) noexcept
{
    if (object != nullptr)
        ReplaceableFree(static_cast<void**>(object)[-1]);
}

void* OrThrow(void* block)
{
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* KXHookedObject::operator new(std::size_t size)
{
    return OrThrow(AllocatePlain(size));
}

void* KXHookedObject::operator new[](std::size_t size)
{
    return OrThrow(AllocatePlain(size));
}

void* KXHookedObject::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocatePlain(size);
}

void* KXHookedObject::operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocatePlain(size);
}

void* KXHookedObject::operator new(std::size_t size, std::align_val_t alignment)
{
    return OrThrow(AllocateAligned(size, alignment));
}

void* KXHookedObject::operator new[](std::size_t size, std::align_val_t alignment)
{
    return OrThrow(AllocateAligned(size, alignment));
}

void* KXHookedObject::operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}

void* KXHookedObject::operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}

void KXHookedObject::operator delete(void* block) noexcept
{
    FreePlain(block);
}

void KXHookedObject::operator delete[](void* block) noexcept
{
    FreePlain(block);
}

void KXHookedObject::operator delete(void* block, std::size_t) noexcept
{
    FreePlain(block);
}

void KXHookedObject::operator delete[](void* block, std::size_t) noexcept
{
    FreePlain(block);
}

// The compiler calls this form when a constructor throws after a non-throwing new.
void KXHookedObject::operator delete(void* block, const std::nothrow_t&) noexcept
{
    FreePlain(block);
}

void KXHookedObject::operator delete[](void* block, const std::nothrow_t&) noexcept
{
    FreePlain(block);
}

void KXHookedObject::operator delete(void* block, std::align_val_t) noexcept
{
    FreeAligned(block);
}

void KXHookedObject::operator delete[](void* block, std::align_val_t) noexcept
{
    FreeAligned(block);
}

void KXHookedObject::operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    FreeAligned(block);
}

void KXHookedObject::operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    FreeAligned(block);
}

void KXHookedObject::operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeAligned(block);
}

void KXHookedObject::operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeAligned(block);
}
