#pragma once
// The allocator hook: the library's heap blocks that cross into the add-ons come
// from, and go back to, the allocator an add-on installs with SetAllocator.
//
// State: the installed allocate and free functions, a flag that tells a block was
// already taken from malloc because none was installed, and the process-terminating
// flag. Each loaded copy of the library has its own state.
//
// The process-wide operator new is left alone (replacing it from a shared library
// would mix allocators across the library border); the library's objects that
// cross the border derive from KXHookedObject, whose operators come here.
#include <cstddef>

#include "Library/DLLExport.h"

using KXAllocateFunction = void* (*)(size_t);
using KXFreeFunction = void (*)(void*);

// Installs the allocate and free functions (null ones included) and clears the
// terminating flag. Throws std::exception, changing nothing, when a block was
// already taken from malloc because no allocate function was installed.
DLLExport void SetAllocator(KXAllocateFunction allocate, KXFreeFunction release);
// From now on releases are ignored and allocations come from malloc, because the
// host's memory manager may already be gone. Only SetAllocator clears it.
DLLExport void SetProcessTerminating();
DLLExport bool IsProcessTerminating();

// The routines every hooked allocation and release of the library goes through.
// Neither throws; ReplaceableAllocate passes on a null block as it gets it.
DLLExport void* ReplaceableAllocate(size_t size);
DLLExport void ReplaceableFree(void* block);
