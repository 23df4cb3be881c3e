#pragma once
// The allocator hook: the library's heap blocks that cross into the add-ons come
// from, and go back to, the allocator an add-on installs with SetAllocator.
#include <cstddef>

#include "DLLExport.h"

using KXAllocateFunction = void* (*)(size_t);
using KXFreeFunction = void (*)(void*);

// Installs the allocate and free functions (null ones included). Throws
// std::exception when a block was already taken from malloc because none was set.
DLLExport void SetAllocator(KXAllocateFunction allocate, KXFreeFunction release);
DLLExport void SetProcessTerminating();
DLLExport bool IsProcessTerminating();

// The routines every hooked allocation and release of the library goes through.
DLLExport void* ReplaceableAllocate(size_t size);
DLLExport void ReplaceableFree(void* block);
