#pragma once
// Base of the library's objects that cross into the add-ons: handles that own an
// implementation object, and the implementations they own. Their storage comes
// from and goes back to the allocator hook (AllocatorHook.h), whichever side of
// the library border creates or deletes them, so every block is released by the
// allocator that made it.
//
// A class deleted through a pointer to one of its own bases needs a virtual
// destructor in that base, so that the delete reaches the full object. This base
// holds no data and adds no virtual table.
#include <cstddef>
#include <new>

#include "Library/DLLExport.h"

class DLLExport KXHookedObject {
public:
    // Throwing forms throw std::bad_alloc when the hook returns no block;
    // non-throwing forms return null.
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void* operator new[](std::size_t size, std::align_val_t alignment);
    static void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;

    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete[](void* block, std::size_t size) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    static void operator delete[](void* block, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::align_val_t alignment) noexcept;
    static void operator delete[](void* block, std::align_val_t alignment) noexcept;
    static void operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept;
    static void operator delete[](void* block, std::size_t size, std::align_val_t alignment) noexcept;
    static void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;
    static void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept;

protected:
    KXHookedObject() = default;
    KXHookedObject(const KXHookedObject&) = default;
    KXHookedObject& operator=(const KXHookedObject&) = default;
    ~KXHookedObject() = default;
};
