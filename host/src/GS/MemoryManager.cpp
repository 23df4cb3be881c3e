/*
 * Serves host memory from malloc and calloc, with a header in front of the bytes the caller sees.
 * NewBlock writes the header and returns the address just past it; Free and SizeOf step back to it
 * through HeaderOf, which ends the process if the mark is not that of a live block. The shared
 * state is two atomics, the live count and the failing switch.
 */
#include "GS/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace GS {

namespace {

// Every block starts with this header; the caller's bytes follow it, aligned as
// malloc aligns.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
    // kLiveMagic while the block is in use; Free overwrites it with kFreedMagic.
    std::uint64_t magic;
};

constexpr std::uint64_t kLiveMagic = 0x4B58424C4F434B31ull; // "KXBLOCK1"
constexpr std::uint64_t kFreedMagic = 0x4B58465245454431ull;

// Constant-initialised, so usable before any constructor has run.
constinit std::atomic<std::size_t> g_liveBlocks{0};
constinit std::atomic<bool> g_failing{false};

// `block` must not be null, since the header is read straight away; Free and SizeOf deal with null
// before they call.
BlockHeader* HeaderOf(const void* block)
{
    auto* header = reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(block))) - 1;
    if (header->magic != kLiveMagic) {
        std::fprintf(stderr, "GS::MemoryManager: %p is not a live host memory block\n", block);
        std::abort();
    }
    return header;
}

} // namespace

void* MemoryManager::AllocateOrNull(std::size_t size)
{
    return Allocate(size, 0, true);
}

namespace {

// A block of `size` bytes with its header, malloc'd or calloc'd; null when memory
// is exhausted or failing.
void* NewBlock(std::size_t size, bool cleared)
{
    // The size test keeps the sum below from wrapping: with a 16-byte header, a request for
    // SIZE_MAX - 3 bytes would otherwise allocate only 12.
    if (g_failing.load(std::memory_order_relaxed) || size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    void* raw = cleared ? std::calloc(1, sizeof(BlockHeader) + size) : std::malloc(sizeof(BlockHeader) + size);
    if (raw == nullptr)
        return nullptr;
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    header->magic = kLiveMagic;
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    // This is not the address malloc gave, so the block must go back through MemoryManager::Free,
    // not std::free.
    return header + 1;
}

} // namespace

void* MemoryManager::Allocate(std::size_t size, GSFlags, bool answerNullOnFailure)
{
    void* block = NewBlock(size, false);
    // NewBlock answers null for exhausted memory, an oversized request and the failing switch
    // alike, so each of these ends the process when the caller does not accept null.
    if (block == nullptr && !answerNullOnFailure) {
        std::fprintf(stderr, "GS::MemoryManager: out of memory allocating %zu bytes\n", size);
        std::abort();
    }
    return block;
}

void* MemoryManager::AllocateCleared(std::size_t size)
{
    return NewBlock(size, true);
}

void MemoryManager::Free(void* block)
{
    if (block == nullptr)
        return;
    BlockHeader* header = HeaderOf(block);
    header->magic = kFreedMagic;
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(header);
}

std::size_t MemoryManager::SizeOf(const void* block)
{
    return block == nullptr ? 0 : HeaderOf(block)->size;
}

std::size_t MemoryManager::LiveBlocks()
{
    return g_liveBlocks.load(std::memory_order_relaxed);
}

void MemoryManager::SetFailing(bool failing)
{
    // Both Allocate and AllocateCleared pass through NewBlock and so obey the switch; freeing and
    // size queries go on working.
    g_failing.store(failing, std::memory_order_relaxed);
}

} // namespace GS
