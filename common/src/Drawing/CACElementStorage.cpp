/*
 * Hands out memory by moving a free pointer through the newest block and starts another block when
 * a request does not fit. The unused tail of the old block is left behind, and single allocations
 * are never returned.
 */
#include "Drawing/CACElementStorage.h"

#include <algorithm>
#include <cstdint>

#include "Platform/LargeBlocks.h"

namespace {

// Small enough for a drawing of a few dozen elements; the blocks double from here.
constexpr size_t kFirstBlock = size_t{8} << 10;
constexpr size_t kLargestBlock = size_t{64} << 20;

char* AlignUp(char* address, size_t alignment)
{
    const auto value = reinterpret_cast<uintptr_t>(address);
    // Rounds up to a multiple of the alignment: 13 with alignment 8 gives 20, and clearing the low
    // three bits gives 16.
    return reinterpret_cast<char*>((value + alignment - 1) & ~(uintptr_t{alignment} - 1));
}

} // namespace

CACElementStorage::~CACElementStorage()
{
    for (const Block& block : m_blocks)
        Platform::FreeLargeBlock(block.begin, block.size);
}

void* CACElementStorage::Allocate(size_t bytes, size_t alignment)
{
    char* at = AlignUp(m_free, alignment);
    // Alignment can push the address past the end, so that is tested before the subtraction, whose
    // negative result would turn into a huge size.
    if (m_free == nullptr || at > m_end || bytes > static_cast<size_t>(m_end - at)) {
        // The extra alignment bytes leave room for padding at the block's start.
        AddBlock(bytes + alignment);
        at = AlignUp(m_free, alignment);
    }
    m_free = at + bytes;
    return at;
}

bool CACElementStorage::Holds(const void* address) const
{
    const auto* byte = static_cast<const char*>(address);
    return std::any_of(m_blocks.begin(), m_blocks.end(),
        [byte](const Block& block) { return byte >= block.begin && byte < block.begin + block.size; });
}

void CACElementStorage::AddBlock(size_t atLeast)
{
    const size_t doubled = m_blocks.empty() ? kFirstBlock : std::min(kLargestBlock, m_blocks.back().size * 2);
    const size_t size = std::max(doubled, atLeast);
    // Reserving first means push_back cannot throw and lose the new block.
    m_blocks.reserve(m_blocks.size() + 1);
    auto* begin = static_cast<char*>(Platform::AllocateLargeBlock(size));
    m_blocks.push_back({begin, size});
    m_free = begin;
    m_end = begin + size;
}
