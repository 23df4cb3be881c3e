#pragma once
// Large memory blocks for data that fills many megabytes at once (a drawing's
// file, pairs and elements, a terrain's triangulation). A block of 2 MB or more is
// mapped on its own, aligned to 2 MB, its whole 2 MB pages backed by huge pages
// where the system allows it (unless asked for ordinary ones), so that filling it
// costs a page fault per 2 MB instead of one per 4 KB; the rest after its last whole 2 MB page has ordinary
// pages, so a block holds no more memory than asked for. A smaller block comes
// from the ordinary heap.
#include <cstddef>

#include "Library/DLLExport.h"

namespace Platform {

// The size from which a block is mapped on its own.
constexpr size_t kLargeBlockMapped = size_t{2} << 20;

// The pages of a mapped block. Huge pages serve data that is read in no order
// for long (indexes, a triangulation): far fewer misses of the translation
// buffer. Data that is mostly written once in order does better with ordinary
// pages: on a virtual machine that hands free memory back to its host, a huge
// page never touched since costs the host's clearing of 2 MB at the first write
// (tens of milliseconds each; an ordinary page comes from memory the guest
// still holds).
enum class LargeBlockPages { Huge, Ordinary };

// A block of at least `bytes` bytes; throws std::bad_alloc when none can be had.
DLLExport void* AllocateLargeBlock(size_t bytes, LargeBlockPages pages = LargeBlockPages::Huge);
// Frees a block of AllocateLargeBlock, given the same size.
DLLExport void FreeLargeBlock(void* block, size_t bytes) noexcept;
// Gives the whole 2 MB pages inside [begin, end) of a mapped block (one of
// kLargeBlockMapped bytes or more) back to the system: they read as zeros when
// touched again. Does nothing for a range without a whole page. Whole huge pages
// only: giving back part of one splits it, which costs more than it saves.
DLLExport void ReleaseLargeBlockPages(void* begin, void* end) noexcept;
// The start of the 2 MB page that holds the address.
DLLExport const char* LargeBlockPageStart(const void* address) noexcept;

} // namespace Platform
