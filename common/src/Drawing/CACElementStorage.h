#pragma once
// Memory for the elements of one document that a reader builds by the hundred
// thousand: carved in order out of blocks that double in size up to 64 MB, each a
// large block (Platform/LargeBlocks.h), so that an element costs neither a heap
// allocation nor, once blocks are large, a page fault of its own. The memory is
// given back only when the storage is destroyed; the objects in it must have
// been destroyed by then.
#include <cstddef>
#include <vector>

#include "Library/DLLExport.h"

class DLLExport CACElementStorage {
public:
    CACElementStorage() = default;
    CACElementStorage(const CACElementStorage&) = delete;
    CACElementStorage& operator=(const CACElementStorage&) = delete;
    ~CACElementStorage();

    // `bytes` bytes aligned to `alignment` (a power of two up to 64); throws
    // std::bad_alloc when no block can be had.
    void* Allocate(size_t bytes, size_t alignment);
    // True when the address lies in memory of this storage.
    bool Holds(const void* address) const;

private:
    struct Block {
        char* begin;
        size_t size;
    };
    void AddBlock(size_t atLeast);

    std::vector<Block> m_blocks;
    char* m_free = nullptr;
    char* m_end = nullptr;
};
