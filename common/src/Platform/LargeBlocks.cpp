#include "Platform/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace Platform {

namespace {

constexpr size_t kHugePage = kLargeBlockMapped;
constexpr size_t kSmallPage = 4096;

// A block is mapped in whole small pages: the part after its last whole huge page
// is left to small pages (a huge page lies within a mapping or not at all), so
// the block never holds more memory than it was asked for.
size_t MappedSize(size_t bytes)
{
    return (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
}

// Maps `size` bytes (a multiple of 4 KB) at a 2 MB boundary: one more huge page
// is mapped and the unaligned ends are given back.
void* MapAligned(size_t size)
{
    const size_t mapped = size + kHugePage;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        throw std::bad_alloc();
    const auto address = reinterpret_cast<uintptr_t>(start);
    const uintptr_t aligned = (address + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned != address)
        munmap(start, aligned - address);
    if (const uintptr_t tail = address + mapped - (aligned + size); tail != 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

void* AllocateLargeBlock(size_t bytes, LargeBlockPages pages)
{
    if (bytes < kHugePage)
        return ::operator new(bytes);
    if (bytes > static_cast<size_t>(-1) - 2 * kHugePage)
        throw std::bad_alloc();
    void* block = MapAligned(MappedSize(bytes));
    // Only advice: without huge pages the block works the same.
    madvise(block, MappedSize(bytes), pages == LargeBlockPages::Huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block, size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes < kHugePage)
        ::operator delete(block);
    else
        munmap(block, MappedSize(bytes));
}

void ReleaseLargeBlockPages(void* begin, void* end) noexcept
{
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) / kHugePage * kHugePage;
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) / kHugePage * kHugePage;
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

const char* LargeBlockPageStart(const void* address) noexcept
{
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(address) / kHugePage * kHugePage);
}

} // namespace Platform
