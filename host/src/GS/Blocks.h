#pragma once
// Host memory pointers and handles. A pointer is one block; a handle is a master
// pointer to a block that can be resized (its address may change). Each knows its
// size. Null arguments are allowed where a size or a release is asked: a null
// pointer or handle has size 0 and releasing it does nothing.
#include <cstddef>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

namespace GS {

// Null when memory is exhausted.
KXHostLibsExport GSPtr NewPtr(std::size_t size);
KXHostLibsExport GSPtr NewClearPtr(std::size_t size);
KXHostLibsExport std::size_t GetPtrSize(GSConstPtr pointer);
KXHostLibsExport void DisposePtr(GSPtr pointer);

// Null when memory is exhausted.
KXHostLibsExport GSHandle NewHandle(std::size_t size);
KXHostLibsExport GSHandle NewClearHandle(std::size_t size);
// A handle holding a copy of the bytes; null when memory is exhausted.
KXHostLibsExport GSHandle NewHandleFrom(const void* bytes, std::size_t size);
KXHostLibsExport std::size_t GetHandleSize(GSConstHandle handle);
// Keeps the first min(old, new) bytes; new bytes are zero. APIERR_MEMFULL leaves
// the handle as it was.
KXHostLibsExport GSErrCode SetHandleSize(GSHandle handle, std::size_t size);
KXHostLibsExport void DisposeHandle(GSHandle handle);
// Handles made and not yet disposed of, in the whole process, for leak checks in tests.
KXHostLibsExport std::size_t LiveHandles();

} // namespace GS
