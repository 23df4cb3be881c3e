#pragma once
// The host memory manager. It serves every module of the process from its first
// static initialiser to the last static destructor: it keeps no state that is
// constructed or destroyed, so add-ons may allocate while they load and free
// while the process exits. Each block knows its own size.
#include <cstddef>

#include "GS/GSTypes.h"
#include "GS/HostLibsExport.h"

namespace GS {

class KXHostLibsExport MemoryManager {
public:
    // A block of at least `size` bytes, or null when memory is exhausted and
    // `answerNullOnFailure` is set; without it, exhausted memory ends the process.
    // No flags are defined; pass 0.
    static void* Allocate(std::size_t size, GSFlags flags, bool answerNullOnFailure);
    // A block of `size` zero bytes, or null when memory is exhausted. Zeroed by the
    // system's allocator, which leaves memory fresh from the system untouched: a
    // large cleared block costs only the pages that are written.
    static void* AllocateCleared(std::size_t size);
    // Allocate(size, 0, true): for modules that hand the memory manager on as a
    // plain allocation function, which outlives them as the host libraries do.
    static void* AllocateOrNull(std::size_t size);
    // Frees a block of Allocate; null is ignored.
    static void Free(void* block);
    // The size asked for when the block was allocated.
    static std::size_t SizeOf(const void* block);
    // Blocks allocated and not yet freed, for leak checks in tests.
    static std::size_t LiveBlocks();
    // While set, every allocation fails as with exhausted memory, so tests can
    // see how modules meet a host that has no memory left.
    static void SetFailing(bool failing);
};

} // namespace GS
